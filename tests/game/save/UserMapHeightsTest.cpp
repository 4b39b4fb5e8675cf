// A prepared map's height file whose values, or the options' scale, give heights that are no
// number: the map is refused instead of making a land of holes.
#include "tests/support/LogMessages.h"
#include "tests/support/TestFiles.h"

#include <game/save/UserMap.h>

#include <engine/core/Log.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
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
