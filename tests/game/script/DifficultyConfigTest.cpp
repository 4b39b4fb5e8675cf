// The disaster tables of the shipped configuration follow the start info's difficulty when a
// session starts; a value that is no difficulty plays as normal.
#include "GameLuaTestSupport.h"

#include <game/config/ConfigDifficult.h>
#include <game/config/GameConfig.h>
#include <game/config/GenerationConfig.h>
#include <game/config/StartGameInfo.h>
#include <game/world/Game.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace QNL;

namespace {

// A table as "chance/timeout[/minCount-maxCount]" entries joined by spaces.
std::string tornadoText(const TornadoCfgs* table) {
    std::string text;
    for (const TornadoConfig& e : table ? *table : TornadoCfgs())
        text += std::to_string(static_cast<int>(e.chance)) + "/" + std::to_string(e.timeout) + " ";
    return text;
}

std::string raidText(const VikingRaidCfgs* table) {
    std::string text;
    for (const VikingRaidConfig& e : table ? *table : VikingRaidCfgs())
        text += std::to_string(static_cast<int>(e.chance)) + "/" + std::to_string(e.timeout) + "/" +
                std::to_string(e.minCount) + "-" + std::to_string(e.maxCount) + " ";
    return text;
}

const char* const normalTornado = "0/600000 5/600000 10/480000 ";
const char* const normalRaid = "0/900000/0-0 10/900000/2-4 20/720000/3-6 ";

class DifficultyConfigTest : public ::testing::Test {
protected:
    DifficultyConfigTest() {
        test::writeFile("scripts/main.lua", "");
        GameLuaMachine::processorCountOverride = 1;
    }
    ~DifficultyConfigTest() override {
        Game::instance().getGameInfo().startGameInfo = StartGameInfo();
        GameLuaMachine::destroyInstance();
    }
};

} // namespace

TEST_F(DifficultyConfigTest, TheDisasterTablesAreThoseOfTheStartedDifficulty) {
    const struct {
        int32_t difficult;
        const char* tornado;
        const char* raid;
    } cases[] = {
        {DIFFICULT_EASY, "0/600000 2/900000 5/720000 ", "0/900000/0-0 5/1200000/1-2 10/900000/2-3 "},
        {DIFFICULT_NORMAL, normalTornado, normalRaid},
        {DIFFICULT_HARD, "0/600000 10/480000 15/360000 ", "0/900000/0-0 15/720000/3-5 30/600000/4-8 "},
        // A damaged save's or a script's value that is no difficulty.
        {7, normalTornado, normalRaid},
        {-1, normalTornado, normalRaid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.difficult);
        Game::instance().getGameInfo().startGameInfo.difficult = c.difficult;
        test::startSession(*GameLuaMachine::getInstance());
        const GameConfig& config = *GameConfig::getInstance();
        EXPECT_EQ(tornadoText(config.tornadoCfgs), c.tornado);
        EXPECT_EQ(raidText(config.vikingRaidCfgs), c.raid);
    }
}
