// What a mod's damaged kind tables give: a line naming the table and the entry.
#include "ConfigTestSupport.h"

#include <cstddef>
#include <string>
#include <utility>

using namespace QNL;
using namespace configtest;

namespace {

class ModderMistakesTest : public ShippedDataTest {};

bool logMentions(const std::string& part) {
    for (const std::string& line : testsupport::logMessages())
        if (line.find(part) != std::string::npos)
            return true;
    return false;
}

// Each change of the shipped tables loads and writes its line.
template <size_t N>
void expectLines(const std::pair<const char*, const char*> (&cases)[N]) {
    for (const auto& [change, line] : cases) {
        QNL::openLogFile();
        startGame(change);
        EXPECT_TRUE(logHas(line)) << change << "\n" << logDump();
        releaseGame();
    }
}

} // namespace

// A walk ends at an entry that is no table; the line says which one ended it.
TEST_F(ModderMistakesTest, AnEntryThatIsNoTableIsNamed) {
    QNL::openLogFile();
    startGame();
    EXPECT_FALSE(logMentions("is no table")) << logDump();
    releaseGame();

    const std::pair<const char*, const char*> cases[] = {
        {"buffsConfig.grief = 5", "warning: buffsConfig entry [grief] is no table, it and the entries after it are not loaded"},
        {"tornadoConfig[2] = 'strong'",
         "warning: tornadoConfig entry [2] is no table, it and the entries after it are not loaded"},
        {"craftConfig.planks = 'planks'",
         "warning: craftConfig entry [planks] is no table, it and the entries after it are not loaded"},
    };
    expectLines(cases);
}

// A number or text field of another type takes its default; the line names the field and the
// type. A missing field, a text Lua reads as a number and a number read as text write nothing.
TEST_F(ModderMistakesTest, AFieldOfAnotherTypeIsNamed) {
    QNL::openLogFile();
    GameConfig& shipped =
        startGame("House.config.maxWorker = '5'; House.config.fireChance = '0.25'; House.config.icon = 7");
    EXPECT_EQ(shipped.getBuildingCfg("House").workersMax, 5u);
    EXPECT_FLOAT_EQ(shipped.getBuildingCfg("House").fireChance, 0.25f);
    EXPECT_EQ(shipped.getBuildingCfg("House").icon, "7");
    EXPECT_FALSE(logMentions("is needed;")) << logDump();
    releaseGame();

    const std::pair<const char*, const char*> cases[] = {
        {"House.config.happiness = {}",
         "warning: building config entry [House] has happiness of type table, a number is needed; 0 is used"},
        {"House.config.maxWorker = 'five'",
         "warning: building config entry [House] has maxWorker of type string, a number is needed; 0 is used"},
        {"House.config.allowAngle = true",
         "warning: building config entry [House] has allowAngle of type boolean, a number is needed; 5 is used"},
        {"buffsConfig.grief.timeout = print",
         "warning: buffsConfig entry [grief] has timeout of type function, a number is needed; 0 is used"},
        {"House.config.sound = { 'bell.wav' }",
         "warning: House entry [config] has sound of type table, a text is needed; \"\" is used"},
        {"House.config.radiusColor = true",
         "warning: House entry [config] has radiusColor of type boolean, a text is needed; \"FFFFFFFF\" is used"},
        {"House.config.workTimeScale = 'fast'",
         "warning: House entry [config] has workTimeScale of type string, a number is needed; 1 is used"},
        {"buffsConfig.grief.moveScale = {}",
         "warning: buffsConfig entry [grief] has moveScale of type table, a number is needed; 1 is used"},
        {"craftConfig.planks.visibleName = false",
         "warning: craftConfig entry [planks] has visibleName of type boolean, a text is needed; \"\" is used"},
        {"House.config.price = { logs = 'ten' }",
         "warning: House entry [config] has price [logs] of type string, a number is needed; 0 is used"},
        {"craftConfig.planks.resources = 'logs'",
         "warning: craftConfig entry [planks] has resources of type string, a table is needed; {} is used"},
    };
    expectLines(cases);
}
