// Prepared maps: reading a height file and loading it into a height map.
#include "tests/support/LogMessages.h"
#include "tests/support/TestFiles.h"

#include <game/config/StartGameInfo.h>
#include <game/save/UserMap.h>
#include <game/terrain/HeightMap.h>
#include <game/ui/WindowManager.h>

#include <engine/core/Log.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using QNL::MapInfo;
using QNL::UserMap;

namespace {

// The options of a map whose information file sets nothing.
MapInfo userMapUnsetInfo() {
    return QNL::StartGameInfo().customMapInfo;
}

template <class T> void userMapWrite(const std::string& path, const std::vector<T>& values) {
    std::string bytes(values.size() * 4, '\0');
    std::memcpy(&bytes[0], values.data(), bytes.size());
    testsupport::writeFile(path, bytes);
}

} // namespace

TEST(UserMapFile, FloatsAreReadAsMetresWhenTheFormatIsUnknown) {
    std::vector<float> values(16 * 16);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<float>(i % 16) - 2.5f;
    userMapWrite("usermap_float.raw", values);
    const UserMap map(userMapUnsetInfo(), "usermap_float.raw");
    ASSERT_TRUE(map.isValid()) << map.getError();
    EXPECT_EQ(map.getSize(), 16);
    EXPECT_EQ(map.getMapInfo().format, QNL::HEIGHTMAP_FORMAT_FLOAT);
    EXPECT_EQ(map.getHeights(), values);
}

TEST(UserMapFile, IntegersUseTheGivenOrTheDerivedScale) {
    std::vector<int32_t> signedValues(32 * 32, -4);
    signedValues[1] = 6;
    userMapWrite("usermap_int.raw", signedValues);
    MapInfo given = userMapUnsetInfo();
    given.format = QNL::HEIGHTMAP_FORMAT_INT32;
    given.scale = 0.5f;
    given.offset = 1.0f;
    const UserMap scaled(given, "usermap_int.raw");
    ASSERT_TRUE(scaled.isValid());
    EXPECT_EQ(scaled.getSize(), 32);
    EXPECT_EQ(scaled.getHeights()[0], -1.0f);
    EXPECT_EQ(scaled.getHeights()[1], 4.0f);
    // Detected: small negative numbers are signed integers; the range spans 0 .. 100 m with
    // the lowest value 10 m under the sea.
    const UserMap derived(userMapUnsetInfo(), "usermap_int.raw");
    ASSERT_TRUE(derived.isValid());
    EXPECT_EQ(derived.getMapInfo().format, QNL::HEIGHTMAP_FORMAT_INT32);
    EXPECT_NEAR(derived.getHeights()[0], -10.0f, 1e-4f);
    EXPECT_NEAR(derived.getHeights()[1], 90.0f, 1e-4f);
    // Unsigned values that would be tiny floats.
    std::vector<uint32_t> unsignedValues(16 * 16, 1000);
    unsignedValues[0] = 0;
    userMapWrite("usermap_uint.raw", unsignedValues);
    const UserMap detected(userMapUnsetInfo(), "usermap_uint.raw");
    ASSERT_TRUE(detected.isValid());
    EXPECT_EQ(detected.getMapInfo().format, QNL::HEIGHTMAP_FORMAT_UINT32);
    EXPECT_NEAR(detected.getHeights()[0], -10.0f, 1e-4f);
    EXPECT_NEAR(detected.getHeights()[5], 90.0f, 1e-4f);
}

TEST(UserMapFile, FilesOfAWrongSizeAreNoMap) {
    QNL::openLogFile();
    const struct {
        const char* path;
        size_t bytes;
        const char* why;
    } cases[] = {
        {"usermap_truncated.raw", 16 * 16 * 4 - 2, "] has 1022 bytes: not a whole number of 4-byte values"},
        {"usermap_oblong.raw", 16 * 20 * 4, "] has 1280 bytes: 320 values do not make a square"},
        {"usermap_odd.raw", 15 * 15 * 4, "] has 900 bytes: side 15 is not a land size"},
        {"usermap_huge.raw", 2064ull * 2064 * 4, "] has 17040384 bytes: side 2064 is not a land size"},
    };
    for (const auto& c : cases) {
        testsupport::writeFile(c.path, std::string(c.bytes, '\0'));
        const UserMap map(userMapUnsetInfo(), c.path);
        EXPECT_FALSE(map.isValid()) << c.path;
        EXPECT_EQ(map.getSize(), 0);
        EXPECT_TRUE(map.getHeights().empty());
        const std::string expected = std::string("Heightmap file [") + c.path + c.why;
        EXPECT_EQ(map.getError().compare(0, expected.size(), expected), 0) << map.getError();
        EXPECT_TRUE(testsupport::logContains(expected)) << expected;
    }
}

TEST(UserMapFile, AMissingOrEmptyFileIsNoMap) {
    QNL::openLogFile();
    testsupport::writeFile("usermap_empty.raw", "");
    for (const char* path : {"usermap_missing.raw", "usermap_empty.raw"}) {
        const UserMap map(userMapUnsetInfo(), path);
        EXPECT_FALSE(map.isValid());
        EXPECT_EQ(map.getError(), std::string("Heightmap file [") + path + "] FAILED!");
        EXPECT_TRUE(testsupport::logHas(std::string("Heightmap file [") + path + "] FAILED!"));
    }
}

TEST(UserMapLoad, TheHeightMapTakesSizeHeightsAndLevelsTheLanding) {
    QNL::openLogFile();
    userMapWrite("usermap_load.raw", std::vector<float>(32 * 32, 0.25f));
    MapInfo info = userMapUnsetInfo();
    info.landingInfo.x = 16.4f;
    info.landingInfo.y = 15.7f;
    info.landingInfo.radius = 4.0f;
    const UserMap userMap(info, "usermap_load.raw");
    ASSERT_TRUE(userMap.isValid());
    QNL::HeightMap map(512, 5, 2);
    map.heightsChanged = false;
    const int previews = QNL::WindowManager::getInstance()->mapPreviewCount;
    map.loadMap(userMap);
    EXPECT_EQ(map.getSize(), 32);
    EXPECT_EQ(map.getGenerationCode(), 0u);
    EXPECT_EQ(map.getMountainsType(), 1);
    ASSERT_EQ(map.getHeights().size(), 32u * 32u);
    // Levelled at the landing to at least 1 m; far corners keep the file's heights.
    EXPECT_EQ(map.getSample(16, 15), 1.0f);
    EXPECT_EQ(map.getSample(0, 0), 0.25f);
    EXPECT_TRUE(map.heightsChanged);
    EXPECT_EQ(QNL::WindowManager::getInstance()->mapPreviewCount, previews + 1);
    EXPECT_EQ(QNL::WindowManager::getInstance()->mapPreviewX, 16);
    EXPECT_EQ(QNL::WindowManager::getInstance()->mapPreviewY, 15);
    EXPECT_TRUE(testsupport::logHas("HeightMap::loadMap [32]"));
}
