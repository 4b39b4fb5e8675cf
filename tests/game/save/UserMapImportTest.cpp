// A prepared map's height file that is no map: one too large to be read, or one whose values,
// or the options' scale, give heights that are no number (not a land of holes).
#include "tests/support/LogMessages.h"
#include "tests/support/TestFiles.h"

#include <game/save/UserMap.h>

#include <engine/core/Log.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

using QNL::MapInfo;
using QNL::UserMap;

TEST(UserMapHeights, aValueOrAScaleThatGivesNoNumberIsNoMap) {
    QNL::openLogFile();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* path;
        int32_t format;
        float scale, offset;
        size_t index; // the value changed, and the one the error names
        uint32_t bits;
    } cases[] = {
        {"heights_nan.raw", QNL::HEIGHTMAP_FORMAT_FLOAT, 1.0f, 0.0f, 5, 0x7FC00000u},
        {"heights_inf.raw", QNL::HEIGHTMAP_FORMAT_FLOAT, 1.0f, 0.0f, 7, 0x7F800000u},
        // The first value starts the range: a NaN there leaves the derived scale no number.
        {"heights_nan_first.raw", QNL::HEIGHTMAP_FORMAT_FLOAT, nan, nan, 0, 0xFFC00000u},
        // Whole numbers that the given scale carries beyond a float.
        {"heights_scaled.raw", QNL::HEIGHTMAP_FORMAT_INT32, 1e38f, 0.0f, 3, 2000000000u},
        {"heights_offset.raw", QNL::HEIGHTMAP_FORMAT_UINT32, 1.0f, inf, 0, 0u},
    };
    for (const auto& c : cases) {
        std::vector<uint32_t> values(16 * 16, 0);
        values[c.index] = c.bits;
        std::string bytes(values.size() * 4, '\0');
        std::memcpy(&bytes[0], values.data(), bytes.size());
        testsupport::writeFile(c.path, bytes);
        MapInfo options;
        options.format = c.format;
        options.scale = c.scale;
        options.offset = c.offset;
        const UserMap map(options, c.path);
        EXPECT_FALSE(map.isValid()) << c.path;
        EXPECT_EQ(map.getSize(), 0u) << c.path;
        EXPECT_TRUE(map.getHeights().empty()) << c.path;
        const std::string expected = std::string("Heightmap file [") + c.path + "] value " +
                                     std::to_string(c.index) + " gives a height that is no number";
        EXPECT_EQ(map.getError(), expected);
        EXPECT_TRUE(testsupport::logHas(expected)) << expected;
    }
}

TEST(UserMapHeights, aFileBeyondTheLargestMapsSquareIsRefusedWithoutBeingRead) {
    QNL::openLogFile();
    // 2049 x 2049 values less one byte still hold the square of 2048 and a rest left out.
    const uint64_t largest = 2049ull * 2049 * 4 - 1;
    const struct {
        const char* path;
        uint64_t bytes;
        bool valid;
    } cases[] = {
        {"heights_largest.raw", largest, true},
        {"heights_beyond.raw", largest + 1, false},
        {"heights_huge.raw", 1ull << 28, false},
    };
    for (const auto& c : cases) {
        testsupport::writeFile(c.path, "");
        std::filesystem::resize_file(c.path, c.bytes); // sparse: no disk taken
        MapInfo options;
        options.format = QNL::HEIGHTMAP_FORMAT_FLOAT;
        options.scale = 1.0f;
        options.offset = 0.0f;
        const UserMap map(options, c.path);
        EXPECT_EQ(map.isValid(), c.valid) << c.path << ": " << map.getError();
        EXPECT_EQ(map.getSize(), c.valid ? 2048u : 0u) << c.path;
        if (!c.valid) {
            const std::string expected = std::string("Heightmap file [") + c.path + "] has " +
                                         std::to_string(c.bytes) + " bytes, more than a map of 2048 x 2048 holds";
            EXPECT_EQ(map.getError(), expected);
            EXPECT_TRUE(testsupport::logHas(expected)) << expected;
        }
        std::filesystem::remove(c.path);
    }
}
