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
#include <filesystem>
#include <string>
#include <limits>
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

TEST(UserMapFile, TheFormatIsDetectedAndAnUnscaledMapSpansAtMostFortyUnits) {
    std::vector<float> values(16 * 16);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = 3.0f + static_cast<float>(i % 11);
    userMapWrite("usermap_float.raw", values);
    UserMap map(userMapUnsetInfo(), "usermap_float.raw");
    ASSERT_TRUE(map.isValid()) << map.getError();
    EXPECT_EQ(map.getSize(), 16u);
    // 3 .. 13: scale 1, offset -(3 + 0.05 * 10) = -3.5, for this import only.
    EXPECT_EQ(map.getHeights()[0], -0.5f);
    EXPECT_EQ(map.getHeights()[10], 9.5f);
    EXPECT_EQ(map.getMapInfo().format, QNL::HEIGHTMAP_FORMAT_UNKNOWN);
    EXPECT_TRUE(std::isnan(map.getMapInfo().scale));
    EXPECT_TRUE(std::isnan(map.getMapInfo().offset));
    // The heights go back, the side stays; a new import replaces them.
    map.releaseData();
    EXPECT_TRUE(map.getHeights().empty());
    EXPECT_EQ(map.getSize(), 16u);
    map.loadHeightMap(QNL::HEIGHTMAP_FORMAT_FLOAT, L"usermap_float.raw", 2.0f, 1.0f);
    ASSERT_EQ(map.getHeights().size(), 256u);
    EXPECT_EQ(map.getHeights()[10], 27.0f);
    // Small signed numbers read as floats are no numbers: the signed reading spans least.
    std::vector<int32_t> signedValues(32 * 32, -4);
    signedValues[1] = 6;
    userMapWrite("usermap_int.raw", signedValues);
    const UserMap derived(userMapUnsetInfo(), "usermap_int.raw");
    ASSERT_TRUE(derived.isValid());
    EXPECT_EQ(derived.getMapInfo().format, QNL::HEIGHTMAP_FORMAT_UNKNOWN);
    EXPECT_EQ(derived.getHeights()[0], -0.5f);
    EXPECT_EQ(derived.getHeights()[1], 9.5f);
    // A 512 land: 1,048,576 bytes.
    userMapWrite("usermap_512.raw", std::vector<float>(512 * 512, 1.0f));
    EXPECT_EQ(UserMap(userMapUnsetInfo(), "usermap_512.raw").getSize(), 512u);
}

TEST(UserMapFile, AMapFolderReadsItsOptionsOrWarnsAndDetectsEverything) {
    QNL::openLogFile();
    std::vector<float> values(512 * 512, 0.0f);
    values[1] = 4000.0f;
    userMapWrite("usermap_folder/map.data", values);
    const UserMap bare("usermap_folder");
    ASSERT_TRUE(bare.isValid()) << bare.getError();
    EXPECT_EQ(bare.getSize(), 512u) << "1,048,576 bytes";
    EXPECT_EQ(bare.getMapInfo().format, QNL::HEIGHTMAP_FORMAT_UNKNOWN);
    EXPECT_NEAR(bare.getHeights()[1], 38.0f, 1e-4f);
    EXPECT_TRUE(testsupport::logHas("Warning. Can't load map info: Options file not exist"));
    // No start area: none at a cell either, so the preview levels nothing.
    EXPECT_FALSE(bare.getMapInfo().landingInfo.isValid);
    EXPECT_TRUE(std::isnan(bare.getMapInfo().landingInfo.position.x));
    EXPECT_TRUE(std::isnan(bare.getMapInfo().landingInfo.position.y));
    testsupport::writeFile("usermap_folder/mapinfo.lua",
                           "return { format = 'float', scale = 0.5, offset = 1, landingPlace = { x = 3 } }");
    const UserMap described("usermap_folder");
    ASSERT_TRUE(described.isValid());
    EXPECT_EQ(described.getHeights()[1], 2001.0f);
    EXPECT_TRUE(described.getMapInfo().landingInfo.isValid);
    EXPECT_EQ(described.getMapInfo().landingInfo.position.x, 3.0f);
    std::filesystem::remove_all("usermap_folder");
}

TEST(UserMapFile, GivenScaleAndOffsetAreUsedAndMissingOnesDerived) {
    std::vector<int32_t> values(32 * 32, 0);
    values[1] = 4000;
    userMapWrite("usermap_int.raw", values);
    const float unset = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float scale, offset, first, second;
    } cases[] = {
        {0.5f, 1.0f, 1.0f, 2001.0f},    // both given
        {unset, unset, -2.0f, 38.0f},   // scale 0.01, offset -2
        {0.02f, unset, -4.0f, 76.0f},   // the offset from the given scale
        {unset, 100.0f, -2.0f, 38.0f},  // a given offset goes with the derived scale
    };
    for (const auto& c : cases) {
        MapInfo given = userMapUnsetInfo();
        given.format = QNL::HEIGHTMAP_FORMAT_INT32;
        given.scale = c.scale;
        given.offset = c.offset;
        const UserMap map(given, "usermap_int.raw");
        ASSERT_TRUE(map.isValid());
        EXPECT_EQ(map.getSize(), 32u);
        EXPECT_NEAR(map.getHeights()[0], c.first, 1e-4f) << c.scale << " " << c.offset;
        EXPECT_NEAR(map.getHeights()[1], c.second, 1e-4f) << c.scale << " " << c.offset;
    }
}

TEST(UserMapFile, FilesOfAWrongSizeAreNoMap) {
    QNL::openLogFile();
    const struct {
        const char* path;
        size_t bytes;
        const char* why;
    } cases[] = {
        {"usermap_truncated.raw", 16 * 16 * 4 - 2, nullptr},
        {"usermap_oblong.raw", 16 * 20 * 4, nullptr},
        {"usermap_odd.raw", 15 * 15 * 4, "] has 900 bytes: side 15 is not a land size"},
        {"usermap_huge.raw", 2064ull * 2064 * 4, "] has 17040384 bytes, more than a map of 2048 x 2048 holds"},
        // A square of heights that is no land size ends the creation, not the program.
        {"usermap_1000.raw", 1000ull * 1000 * 4, "] has 4000000 bytes: side 1000 is not a land size"},
    };
    for (const auto& c : cases) {
        testsupport::writeFile(c.path, std::string(c.bytes, '\0'));
        const UserMap map(userMapUnsetInfo(), c.path);
        EXPECT_FALSE(map.isValid()) << c.path;
        EXPECT_EQ(map.getSize(), 0u);
        EXPECT_TRUE(map.getHeights().empty());
        // With the format unknown, a file that is no square cannot be told.
        const std::string expected =
            c.why ? std::string("Heightmap file [") + c.path + c.why : std::string("Can't detect heightmap format");
        EXPECT_EQ(map.getError().compare(0, expected.size(), expected), 0) << map.getError();
        EXPECT_TRUE(testsupport::logContains(expected)) << expected;
        if (!c.why) {
            EXPECT_TRUE(testsupport::logHas(expected)) << "the line is the message alone";
        }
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
    info.scale = 1.0f;
    info.offset = 0.0f;
    info.landingInfo.position.x = 16.4f;
    info.landingInfo.position.y = 15.7f;
    info.landingInfo.radius = 4.0f;
    const UserMap userMap(info, "usermap_load.raw");
    ASSERT_TRUE(userMap.isValid());
    QNL::HeightMap map(512, 5, 2);
    map.heightsChanged = false;
    const int previews = QNL::WindowManager::getInstance()->mapPreviewCount;
    map.loadMap(userMap);
    EXPECT_EQ(map.getSize(), 32u);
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

TEST(UserMapLoad, ALandingOffTheMapOrWiderThanItLevelsNothingAndPreviewsTheCentre) {
    QNL::openLogFile();
    userMapWrite("usermap_far_landing.raw", std::vector<float>(32 * 32, 0.25f));
    const auto offMapWarnings = [] {
        const std::vector<std::string> messages = testsupport::logMessages();
        return static_cast<size_t>(std::count_if(messages.begin(), messages.end(), [](const std::string& m) {
            return m.find("is off the map. Used map's center instead.") != std::string::npos;
        }));
    };
    const struct {
        float x, y, radius;
    } landings[] = {{10.0f, 10.0f, 1e9f}, {1e20f, 10.0f, 4.0f}, {10.0f, 10.0f, 3e9f},
                    {10.0f, -1.0f, 4.0f}, {32.0f, 10.0f, 4.0f}, {10.0f, 10.0f, -1.0f}};
    for (const auto& landing : landings) {
        SCOPED_TRACE(testing::Message() << landing.x << ", " << landing.y << " r " << landing.radius);
        MapInfo info = userMapUnsetInfo();
        info.scale = 1.0f;
        info.offset = 0.0f;
        info.landingInfo.position.x = landing.x;
        info.landingInfo.position.y = landing.y;
        info.landingInfo.radius = landing.radius;
        const UserMap userMap(info, "usermap_far_landing.raw");
        ASSERT_TRUE(userMap.isValid());
        QNL::HeightMap map(512, 5, 2);
        const size_t warnings = offMapWarnings();
        map.loadMap(userMap);
        EXPECT_EQ(offMapWarnings(), warnings + 1);
        ASSERT_EQ(map.getHeights().size(), 32u * 32u);
        EXPECT_TRUE(std::all_of(map.getHeights().begin(), map.getHeights().end(),
                                [](float h) { return h == 0.25f; }));
        EXPECT_EQ(QNL::WindowManager::getInstance()->mapPreviewX, 16);
        EXPECT_EQ(QNL::WindowManager::getInstance()->mapPreviewY, 16);
    }
}
