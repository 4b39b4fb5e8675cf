// What a mod's damaged kind tables give: a line naming the table and the entry.
#include "ConfigTestSupport.h"

#include <string>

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
    for (const auto& [change, line] : cases) {
        QNL::openLogFile();
        startGame(change);
        EXPECT_TRUE(logHas(line)) << change << "\n" << logDump();
        releaseGame();
    }
}

// A whole-number field of another type takes its default; the line names the field and the
// type. A missing field and a text Lua reads as a number write nothing.
TEST_F(ModderMistakesTest, AWholeNumberFieldOfAnotherTypeIsNamed) {
    QNL::openLogFile();
    GameConfig& shipped = startGame("House.config.maxWorker = '5'");
    EXPECT_EQ(shipped.getBuildingCfg("House").workersMax, 5u);
    EXPECT_FALSE(logMentions("a number is needed")) << logDump();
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
    };
    for (const auto& [change, line] : cases) {
        QNL::openLogFile();
        startGame(change);
        EXPECT_TRUE(logHas(line)) << change << "\n" << logDump();
        releaseGame();
    }
}
