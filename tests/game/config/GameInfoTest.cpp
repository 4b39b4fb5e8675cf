#include "ConfigTestSupport.h"

#include <game/world/Game.h>
#include <game/config/GameInfo.h>
#include <game/ui/WindowManager.h>
#include <tests/game/script/GameLuaTestSupport.h>

#include <cmath>
#include <cstdint>
#include <cstring>

using namespace QNL;
using namespace configtest;

namespace {

class GameInfoTest : public ShippedDataTest {};

uint32_t bitsOf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace

TEST(StartGameInfo, ConstructorValuesAndOwnCopies) {
    StartGameInfo info;
    EXPECT_EQ(info.landSize, 1024u);
    EXPECT_EQ(info.mountainsType, MOUNTAINS_MEDIUM);
    EXPECT_EQ(info.difficult, DIFFICULT_NORMAL);
    EXPECT_TRUE(info.hasInitialBuildings);
    EXPECT_TRUE(info.disastersModeActive);
    EXPECT_EQ(bitsOf(info.userLanding.x), 0xFFC00000u);
    EXPECT_TRUE(std::isnan(info.userLanding.y));
    EXPECT_EQ(info.customMapInfo.format, HEIGHTMAP_FORMAT_UNKNOWN);
    EXPECT_FALSE(info.customMapInfo.landingInfo.isValid);
    info.cityName = "Ashby";
    StartGameInfo copy = info;
    copy.cityName = "Elmstead";
    EXPECT_EQ(info.cityName, "Ashby");
}

TEST(GameInfo, LandSizeGivesTheTimeCoefficient) {
    GameInfo info;
    const std::pair<uint32_t, float> sizes[] = {{512, 4.0f}, {1024, 1.0f}, {2048, 0.25f}};
    for (const auto& [size, coefficient] : sizes) {
        StartGameInfo start;
        start.landSize = size;
        info.setStartGameInfo(start);
        EXPECT_FLOAT_EQ(info.ecosystemTimeCoeficient, coefficient);
    }
    info.startGameInfo.landSize = 1000;
    EXPECT_STOPS_WITH(info.checkLandSize(), "ERROR! incorrect landscape size: 1000 (Land size should be 512, 1024 or 2048)");
}

// A prepared map's other size paces the ecosystem by its area, whatever ran before it; left at
// the first game's 0, every period was 1 ms.
TEST(GameInfo, APreparedMapsSizePacesTheEcosystemByItsArea) {
    const std::pair<uint32_t, float> sizes[] = {{256, 16.0f}, {768, 16.0f / 9.0f}, {512, 4.0f},
                                                {1024, 1.0f}, {2048, 0.25f}, {1536, 4.0f / 9.0f}};
    for (const float before : {0.0f, 4.0f, 0.25f})
        for (const auto& [size, coefficient] : sizes) {
            GameInfo info;
            info.ecosystemTimeCoeficient = before;
            info.startGameInfo.landSize = size;
            info.followLandSize();
            EXPECT_FLOAT_EQ(info.ecosystemTimeCoeficient, coefficient) << size << " after " << before;
        }
}

TEST_F(GameInfoTest, LimitsStoredAmountsAndAvailability) {
    writeFile("cfg/limits.csv", "name,max\nfood,150000000\nmaterials,99999999\nequipment,0\n");
    startGame();
    GameInfo info;
    info.reset();
    EXPECT_EQ(info.getCategoryLimit("food"), 99999999u);
    EXPECT_EQ(info.getCategoryLimit("equipment"), 0u);
    EXPECT_EQ(info.getResourceLimit("bread"), 99999999);
    EXPECT_EQ(info.getResourceLimit("medicine"), -1);  // no category
    info.setResourceLimit("bread", 300);
    EXPECT_EQ(info.getCategoryLimit("food"), 300u);
    EXPECT_TRUE(info.storedAmounts.count("logs"));
    EXPECT_FALSE(info.storedAmounts.count("water"));
    EXPECT_FALSE(info.isResourceBlocked("logs"));
    info.addStoredResource("bread", 5);
    info.addStoredResource("meat", 7);
    info.addStoredResource("logs", 3);
    info.addStoredResource("water", 5);
    EXPECT_EQ(info.getResourceStored("water"), 0);
    EXPECT_EQ(info.getCategoryLimitStored("food"), 12);
    EXPECT_EQ(info.getCategoryLimitStored(""), 0);
    // A name no resource has, as a script may report, is in no category.
    info.addStoredResource("-1", 4);
    EXPECT_EQ(info.getCategoryLimitStored("food"), 12);
    // Amounts of any size a script reports are held to the range of an amount, in each resource
    // and in the sum of a category.
    const std::pair<const char*, int32_t> huge[] = {{"bread", INT32_MAX}, {"bread", INT32_MAX}, {"meat", INT32_MAX}};
    for (const auto& [resource, amount] : huge)
        info.addStoredResource(resource, amount);
    EXPECT_EQ(info.getResourceStored("bread"), INT32_MAX);
    EXPECT_EQ(info.getCategoryLimitStored("food"), INT32_MAX);
    for (const auto& [resource, amount] : huge)
        info.addStoredResource(resource, INT32_MIN);
    EXPECT_EQ(info.getResourceStored("bread"), INT32_MIN);
    EXPECT_EQ(info.getCategoryLimitStored("food"), INT32_MIN);
    // Plants by their field flag, domestic animals with a button, the start's discoveries.
    EXPECT_TRUE(info.isAvailablePlant("wheat"));
    EXPECT_TRUE(info.isAvailableTree("apple_orchard"));
    EXPECT_TRUE(info.isAvailableAnimals("sheep"));
    EXPECT_TRUE(info.availableAnimals.count("cow"));
    EXPECT_FALSE(info.isAvailableAnimals("cow"));
    EXPECT_FALSE(info.availableAnimals.count("deer"));
    EXPECT_STOPS_WITH(info.getCategoryLimit("luxury"), "resource limit [luxury] not found");
    EXPECT_STOPS_WITH(info.getResourceLimit("gold"), "resource not found [gold]");
    writeFile("cfg/limits.csv", "name,max\nfood,lots\n");
    EXPECT_STOPS_WITH(info.loadLimits(), "Error! CheckedCast to unsigned int data: [lots]");
}

TEST(GameInfoSession, StoredAmountsAreRebuiltOncePerPeriod) {
    test::writeFile("scripts/main.lua", "counted = 0\n"
                                        "function GameMap:updateVillageResources() counted = counted + 1 end\n");
    test::startSession(*GameLuaMachine::getInstance());
    GameInfo& info = Game::instance().getGameInfo();
    lua_State* L = scriptState();
    auto counted = [&] {
        lua_getglobal(L, "counted");
        const int n = static_cast<int>(lua_tointeger(L, -1));
        lua_pop(L, 1);
        return n;
    };
    info.addStoredResource("logs", 4);
    info.updateStored(0);  // the timer starts at 0 after the session's reset: rebuild at once
    EXPECT_EQ(counted(), 1);
    EXPECT_EQ(info.getResourceStored("logs"), 0);
    EXPECT_EQ(info.storedRefreshTimer, 1000u);
    info.updateStored(400);
    info.updateStored(400);
    EXPECT_EQ(counted(), 1);
    info.updateStored(400);
    EXPECT_EQ(counted(), 2);
    info.updateStored(5000);
    EXPECT_EQ(counted(), 3);
    EXPECT_EQ(info.storedRefreshTimer, 1000u);
    // Every rebuild refreshes the game's windows.
    EXPECT_EQ(WindowManager::getInstance()->refreshCount, 3);
    EXPECT_TRUE(WindowManager::getInstance()->cityRefreshPending);
    // The session's reset filled the availability from the shipped configuration.
    EXPECT_TRUE(info.isAvailablePlant("wheat"));
}
