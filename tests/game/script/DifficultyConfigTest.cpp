// The disaster tables and the diseases of the shipped configuration follow the start info's
// difficulty when a session starts; a value that is no difficulty plays as normal.
#include "GameLuaTestSupport.h"

#include <game/config/ConfigDifficult.h>
#include <game/config/DiseaseConfig.h>
#include <game/config/GameConfig.h>
#include <game/config/GenerationConfig.h>
#include <game/config/StartGameInfo.h>
#include <game/world/Game.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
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

// The shipped diseases as "name diseaseChance/infectionChance/immunityTime" joined by spaces,
// then the immunity declining list, smallest first.
std::string diseasesText(const GameConfig& config) {
    std::ostringstream text;
    for (const char* name : {"flu", "pneumonia", "avitaminosis", "murrain"}) {
        const DiseaseConfig& d = config.getDiseaseCfg(name);
        text << name << " " << d.getDiseaseChance() << "/" << d.getInfectionChance() << "/" << d.getImmunityTime()
             << " ";
    }
    std::vector<float> declining = config.diseaseDecliningCfgs ? *config.diseaseDecliningCfgs : std::vector<float>();
    std::sort(declining.begin(), declining.end());
    text << "declining";
    for (const float value : declining)
        text << " " << value;
    return text.str();
}

const char* const normalTornado = "0/600000 5/600000 10/480000 ";
const char* const normalRaid = "0/900000/0-0 10/900000/2-4 20/720000/3-6 ";
const char* const normalDiseases =
    "flu 2/10/600000 pneumonia 15/5/900000 avitaminosis 20/0/300000 murrain 0/8/600000 declining 2 4 7 10";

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

// Easy: the diseases strike and spread half as often and the immunity after one lasts half as
// long again; hard: half as often again, the immunity three quarters as long.
TEST_F(DifficultyConfigTest, TheDiseasesAreThoseOfTheStartedDifficulty) {
    const struct {
        int32_t difficult;
        const char* diseases;
    } cases[] = {
        {DIFFICULT_EASY, "flu 1/5/900000 pneumonia 7.5/2.5/1350000 avitaminosis 10/0/450000 murrain 0/4/900000 "
                         "declining 1 2 3.5 5"},
        {DIFFICULT_NORMAL, normalDiseases},
        {DIFFICULT_HARD, "flu 3/15/450000 pneumonia 22.5/7.5/675000 avitaminosis 30/0/225000 murrain 0/12/450000 "
                         "declining 3 6 10.5 15"},
        {7, normalDiseases},
        {-1, normalDiseases},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.difficult);
        Game::instance().getGameInfo().startGameInfo.difficult = c.difficult;
        test::startSession(*GameLuaMachine::getInstance());
        EXPECT_EQ(diseasesText(*GameConfig::getInstance()), c.diseases);
    }
}
