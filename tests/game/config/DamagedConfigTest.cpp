#include "ConfigTestSupport.h"

#include <tests/support/DamagedPacks.h>

#include <game/app/UserSettings.h>

#include <cstdint>

using namespace QNL;
using namespace configtest;

namespace {

class DamagedConfigTest : public ShippedDataTest {
protected:
    // The damaged pack's test leaves no mount over cfg behind.
    void TearDown() override {
        plat::testing::vfs::unmount("cfg.pak");
        ShippedDataTest::TearDown();
    }
};

struct Damage {
    const char* changes;
    const char* message;
};

} // namespace

namespace {

// A missing table stops in its holder after the loader's warning.
void expectMissingTablesStop(const std::vector<std::pair<std::string, std::string>>& tables) {
    for (const auto& [table, label] : tables) {
        EXPECT_STOPS_WITH(startGame(table + " = 5"), "config [" + label + "] can't load");
        if (table != "getBuildingNames") {
            EXPECT_TRUE(logHas("warning: can't load config" + table)) << table;
        }
    }
}

} // namespace

TEST_F(DamagedConfigTest, MissingEarlyTablesStopInTheirHolder) {
    expectMissingTablesStop({{"buffsConfig", "Buffs"}, {"tornadoConfig", "Tornado"}, {"vikingRaidConfig", "VikingRaid"},
                             {"discoveryConfig", "Discovery avalible"}, {"abilitiesConfig", "Abilities"},
                             {"diseaseConfig", "Disease declining"}, {"plantsConfig", "Plants"}});
}

TEST_F(DamagedConfigTest, MissingLateTablesStopInTheirHolder) {
    expectMissingTablesStop({{"resParamsConfig", "Resources"}, {"resSourcesConfig", "Resource sources"},
                             {"resGenConfig", "ResGen"}, {"getBuildingNames", "Buildings"}, {"craftConfig", "Crafts"},
                             {"technologiesConfig", "Technology"}, {"humansConfig", "Humans"},
                             {"animalsConfig", "Animals"}});
}

TEST_F(DamagedConfigTest, EmptyScheduleListsStop) {
    const Damage cases[] = {
        {"tornadoConfig = {}", "Error! List of tornado is empty!"},
        {"vikingRaidConfig = {}", "Error! List of viking raids is empty!"},
        {"diseaseConfig = {}", "Error foodDeclining.csv empty"},
    };
    for (const Damage& d : cases)
        EXPECT_STOPS_WITH(startGame(d.changes), d.message);
}

TEST_F(DamagedConfigTest, BrokenResourcesAndSourcesStop) {
    const Damage cases[] = {
        {"resParamsConfig.logs.weight = 0", "ZERO resource weight!"},
        {"resParamsConfig.logs.weight = 'heavy'", "ZERO resource weight!"},
        {"resParamsConfig.logs.coldResist = 0/0",
         "Error! resParamsConfig entry [logs] has coldResist -nan, a number of 0 or more is needed"},
        {"resParamsConfig.logs.workBonus = -math.huge",
         "Error! resParamsConfig entry [logs] has workBonus -inf, a number of 0 or more is needed"},
        {"resSourcesConfig.pine.prefabs = ''", "Error prefab in resource source: pine"},
        {"resSourcesConfig.pine.prefabs = 'tree 0.5'", "Error scale in: pine"},
        {"resSourcesConfig.pine.prefabs = 'tree x 1'", "Error! CheckedCast to float data: [x]"},
        {"resSourcesConfig.pine.prefabs = 'tree nan 1'", "Error scale in: pine"},
        {"resSourcesConfig.pine.prefabs = 'tree 1 -inf'", "Error scale in: pine"},
        {"resSourcesConfig.pine.class = 'Logs'", "ERROR! Can't find res class for Logs"},
        {"resSourcesConfig.apple_tree.resourceOut = nil",
         "Error! Addition resource out have value, but base resource out have NULL value in resource: apple_tree"},
        {"resGenConfig.oak = { percent = 1 }", "resource source not found [oak]"},
        {"resSourcesConfig.pine.lifeTimeCoef = -1",
         "Error! Life time coefficient -1 in resource source: pine (growTime 1200000 x lifeTimeCoef must be a time of 0 to "
         "4294967295)"},
        {"resSourcesConfig.pine.lifeTimeCoef = 0/0",
         "Error! Life time coefficient -nan in resource source: pine (growTime 1200000 x lifeTimeCoef must be a time of 0 "
         "to 4294967295)"},
        {"resSourcesConfig.berry_bush.lifeTimeCoef = 20000",
         "Error! Life time coefficient 20000 in resource source: berry_bush (growTime 300000 x lifeTimeCoef must be a time "
         "of 0 to 4294967295)"},
        {"resGenConfig.pine.percent = 0/0", "Error! resGenConfig entry [pine] has percent -nan, a share of 0 to 100 is needed"},
        {"resGenConfig.pine.percent = 1e300", "Error! resGenConfig entry [pine] has percent inf, a share of 0 to 100 is needed"},
        {"resGenConfig.pine.percent = -0.5", "Error! resGenConfig entry [pine] has percent -0.5, a share of 0 to 100 is needed"},
        {"resGenConfig.pine.percent = 100.5",
         "Error! resGenConfig entry [pine] has percent 100.5, a share of 0 to 100 is needed"},
    };
    for (const Damage& d : cases)
        EXPECT_STOPS_WITH(startGame(d.changes), d.message);
}

TEST_F(DamagedConfigTest, BrokenPlantsStop) {
    const Damage cases[] = {
        {"plantsConfig.wheat.harvestCount = nil", "Error wheat have null harvest count (harvestCount must be positive)"},
        {"plantsConfig.wheat.resourceCount = 0", "Error wheat have null resource count (resourceCount must be positive)"},
        {"plantsConfig.wheat.resourceOut = ''", "Error wheat have null out"},
        {"plantsConfig.wheat.harvestCount = 2; plantsConfig.wheat.ripenTime = 0",
         "Error wheat have null ripen time (if harvestCount > 1)"},
        {"plantsConfig.wheat.growPrefabs = 'a 1 2||b 1 2'", "Error grow prefab in: wheat , prefabs must be > 0"},
        {"plantsConfig.wheat.growPrefabs = 'a 0.5'", "Error grow scale in: wheat"},
        {"plantsConfig.wheat.growPrefabs = 'a nan 1'", "Error grow scale in: wheat"},
        {"plantsConfig.wheat.growPrefabs = 'a 1 inf'", "Error grow scale in: wheat"},
        {"plantsConfig.wheat.ripenPrefab = 'r infinity'", "Error ripen prefab in: wheat"},
        {"plantsConfig.wheat.growPrefabs = 'a'", "Error grow prefab in: wheat"},
        {"plantsConfig.wheat.ripenPrefab = 'r'", "Error ripen prefab in: wheat"},
        {"plantsConfig.wheat.ripenPrefab = 'r 1'", "Error visual type counts prefab in: wheat"},
        {"plantsConfig.wheat.growthDeceleration = -0.5",
         "Error! plantsConfig entry [wheat] has growthDeceleration -0.5, a number of 0 or more is needed"},
        {"plantsConfig.wheat.growthDeceleration = 0/0",
         "Error! plantsConfig entry [wheat] has growthDeceleration -nan, a number of 0 or more is needed"},
    };
    for (const Damage& d : cases)
        EXPECT_STOPS_WITH(startGame(d.changes), d.message);
}

TEST_F(DamagedConfigTest, BrokenLivingKindsStop) {
    const Damage cases[] = {
        {"animalsConfig.cow.prefab = nil", "Error cow not have prefab"},
        {"animalsConfig.cow.eatAnimations = ''", "Error cownot have eat animation"},
        {"animalsConfig.cow.sleepAnimation = nil", "Error cownot have sleep animation"},
        {"animalsConfig.cow.actionPercent = 101", "Error action percent in animal: cow"},
        {"animalsConfig.cow.actionPercent = -1", "Error action percent in animal: cow"},
        {"animalsConfig.cow.saddleManHeight = '0 1'", "Error saddle man height in animal: cow"},
        {"animalsConfig.cow.saddleWomanHeight = '0  1 2'", "Error saddle woman height in animal: cow"},
        {"animalsConfig.cow.sphereCenter = '1 2 3 4'", "Error sphere center in animal: cow"},
        {"animalsConfig.cow.animalsPerCell = -1",
         "Error! animalsConfig entry [cow] has animalsPerCell -1, a number of 0 or more is needed"},
        {"animalsConfig.cow.animalsPerCell = math.huge",
         "Error! animalsConfig entry [cow] has animalsPerCell inf, a number of 0 or more is needed"},
        {"humansConfig.Peasant.teenSatietyCoef = math.huge",
         "Error! humansConfig entry [Peasant] has teenSatietyCoef inf, a number of 0 or more is needed"},
        {"humansConfig.Peasant.adultSatietyCoef = -1",
         "Error! humansConfig entry [Peasant] has adultSatietyCoef -1, a number of 0 or more is needed"},
        {"diseaseConfig.flu.decreaseWork = -0.5",
         "Error! diseaseConfig entry [flu] has decreaseWork -0.5, a number of 0 or more is needed"},
        {"buffsConfig.grief.workScale = -1",
         "Error! buffsConfig entry [grief] has workScale -1, a number of 0 or more is needed"},
        {"diseaseConfig.flu.increaseSatiety = -2",
         "Error! diseaseConfig entry [flu] has increaseSatiety -2, a number of 0 or more is needed"},
        {"diseaseConfig.flu.increaseWarm = 0/0",
         "Error! diseaseConfig entry [flu] has increaseWarm -nan, a number of 0 or more is needed"},
    };
    for (const Damage& d : cases)
        EXPECT_STOPS_WITH(startGame(d.changes), d.message);
}

TEST_F(DamagedConfigTest, BrokenRecipesAndTechnologiesStop) {
    const Damage cases[] = {
        {"craftConfig[''] = { resourceOut = 'logs' }", "Error! Recipe have empty name!"},
        {"craftConfig[true] = { resourceOut = 'logs' }", "Error! Recipe have empty name!"},
        {"craftConfig.planks.resourceOut = nil", "Error! Recipe [planks] have empty resource out!"},
        {"craftConfig.planks.resources = { logs = 1, stone = 1, clay = 1, hay = 1 }",
         "Error! Recipe [planks] can consist of no more than 3 resource types!"},
        {"technologiesConfig[''] = {}", "Error! Technology have empty name!"},
        {"craftConfig.planks.resourceOut = 'gold'", "Error resource out in craft recipe: planks"},
        {"craftConfig.planks.resources = { gold = 1 }", "Error ingredient in craft recipe: gold"},
        {"technologiesConfig.Agronomy.resources = { gold = 1 }", "Error ingredient in technology recipe: gold"},
        {"technologiesConfig.Agronomy.agronomyBonus = -1.5",
         "Error! technologiesConfig entry [Agronomy] has agronomyBonus -1.5, a number of 0 or more is needed"},
        {"technologiesConfig.Agronomy.craftFoodBonus = 0/0",
         "Error! technologiesConfig entry [Agronomy] has craftFoodBonus -nan, a number of 0 or more is needed"},
    };
    for (const Damage& d : cases)
        EXPECT_STOPS_WITH(startGame(d.changes), d.message);
}

TEST_F(DamagedConfigTest, BrokenBuildingsStop) {
    const Damage cases[] = {
        {"House.config.durability = nil", "Error durability in building: House"},
        {"House.config.widthCells = -1; House.config.lengthCells = -1",
         "Error size in building: House (widthCells 4294967295, lengthCells 4294967295, each at most 2048)"},
        {"House.config.lengthCells = 2049", "Error size in building: House (widthCells 3, lengthCells 2049, each at most 2048)"},
        {"House.config.doorPosition = '1.5'", "Error door offset in building: House"},
        {"House.config.doorPosition = 'nan 1'", "Error door offset in building: House"},
        {"House.config.modelCenter = '1 -inf'", "Error foundation center in building: House"},
        {"House.config.doorPosition = '1  2'", "Error! CheckedCast to float data: [ 2]"},
        {"House.config.modelCenter = '1'", "Error foundation center in building: House"},
        {"House.config.cellsParams = '0|W,,1|N'", "Error cells in building: House"},
        {"House.config.cellsParams = '9|W'", "Error cell params in building: House"},
        {"House.config.cellsParams = '0-9|W'", "Error cell params in building: House"},
        {"House.config.cellsParams = 'x|W'", "Error! CheckedCast to unsigned int data: [x]"},
        {"House.config.upgrade = 'Palace'", "upgrade not found [Palace]"},
        {"House.config.upgrade = 'Barn'", "Error: size of building upgrade [Barn] is not equal to original building[House]"},
        {"House.config.radiusColor = 'FFF'", "bad color"},
        {"House.config.type = 'Castle'", "Unknown lua type"},
        {"House.config.price = { gold = 1 }", "resource not found [gold]"},
    };
    for (const Damage& d : cases)
        EXPECT_STOPS_WITH(startGame(d.changes), d.message);
}

// Whole-number fields take a number of the 32-bit range only; NaN, infinite and larger numbers
// name the table, the entry and the key.
TEST_F(DamagedConfigTest, IntegersBeyondThirtyTwoBitsStop) {
    const char* const signedRange = ", a whole number of -2147483648 to 2147483647 is needed";
    const char* const unsignedRange = ", a whole number of -2147483648 to 4294967295 is needed";
    const std::pair<Damage, const char*> cases[] = {
        {{"resParamsConfig.logs.weight = 0/0", "Error! resParamsConfig entry [logs] has weight -nan"}, unsignedRange},
        {{"resParamsConfig.logs.sequence = 2^31", "Error! resParamsConfig entry [logs] has sequence 2.14748e+09"},
         signedRange},
        {{"resSourcesConfig.pine.resourceCount = 1e300",
          "Error! resSourcesConfig entry [pine] has resourceCount 1e+300"},
         unsignedRange},
        {{"resSourcesConfig.pine.growTime = 2^32", "Error! resSourcesConfig entry [pine] has growTime 4.29497e+09"},
         unsignedRange},
        {{"buffsConfig.grief.timeout = math.huge", "Error! buffsConfig entry [grief] has timeout inf"}, signedRange},
        {{"House.config.durability = -2^31 - 1", "Error! building config entry [House] has durability -2.14748e+09"},
         unsignedRange},
        {{"House.config.happiness = 0/0", "Error! building config entry [House] has happiness -nan"}, signedRange},
        {{"humansConfig.Peasant.carryingCapacity = 3e9",
          "Error! humansConfig entry [Peasant] has carryingCapacity 3e+09"},
         signedRange},
        {{"tornadoConfig[2].timeout = -1e10", "Error! tornadoConfig entry [2] has timeout -1e+10"}, signedRange},
        {{"vikingRaidConfig[1].minCount = 0/0", "Error! vikingRaidConfig entry [1] has minCount -nan"}, signedRange},
        {{"craftConfig.planks.time = -math.huge", "Error! craftConfig entry [planks] has time -inf"}, signedRange},
        {{"technologiesConfig.Agronomy.time = 1e12", "Error! technologiesConfig entry [Agronomy] has time 1e+12"},
         signedRange},
        {{"plantsConfig.wheat.harvestCount = 0/0", "Error! plantsConfig entry [wheat] has harvestCount -nan"},
         unsignedRange},
        {{"animalsConfig.cow.actionPercent = 0/0", "Error! animalsConfig entry [cow] has actionPercent -nan"},
         signedRange},
        {{"diseaseConfig.flu.healTime = 1e20", "Error! diseaseConfig entry [flu] has healTime 1e+20"}, unsignedRange},
        {{"abilitiesConfig.shooting.timeout = 0/0", "Error! abilitiesConfig entry [shooting] has timeout -nan"},
         signedRange},
        {{"resGenConfig.pine.tiltMax = math.huge", "Error! resGenConfig entry [pine] has tiltMax inf"}, signedRange},
        {{"professionQueue[1].Queue = 0/0", "Error! professionQueue entry [1] has Queue -nan"}, signedRange},
    };
    for (const auto& [d, range] : cases)
        EXPECT_STOPS_WITH(startGame(d.changes), std::string(d.message) + range);
    // A type number that no 32-bit number holds is no type.
    EXPECT_STOPS_WITH(startGame("local typeOf = getBuildingTypeFromString\n"
                                "getBuildingTypeFromString = function(t) return t == 'House' and 0/0 or typeOf(t) end"),
                      "Unknown lua type -nan for [House]");
}

TEST_F(DamagedConfigTest, NegativeRaidSizesAreRaisedToNone) {
    QNL::openLogFile();
    GameConfig& c = startGame("vikingRaidConfig[2].minCount = -5; vikingRaidConfig[2].maxCount = -2; "
                              "vikingRaidConfig[3].minCount = -2^31; vikingRaidConfig[3].maxCount = 2^31 - 1");
    ASSERT_GE(c.vikingRaidCfgs->size(), 3u);
    const VikingRaidConfig& second = (*c.vikingRaidCfgs)[1];
    EXPECT_EQ(second.minCount, 0);
    EXPECT_EQ(second.maxCount, 0);
    EXPECT_EQ((*c.vikingRaidCfgs)[2].minCount, 0);
    EXPECT_EQ((*c.vikingRaidCfgs)[2].maxCount, INT32_MAX);
    EXPECT_TRUE(logHas("Error! vikingRaidConfig entry 2 has minCount -5 below 0, 0 is used")) << logDump();
    EXPECT_TRUE(logHas("Error! vikingRaidConfig entry 2 has maxCount -2 below minCount 0, minCount is used"));
    EXPECT_TRUE(logHas("Error! vikingRaidConfig entry 3 has minCount -2147483648 below 0, 0 is used"));
}

TEST_F(DamagedConfigTest, BrokenToolAnimationsStop) {
    const Damage cases[] = {
        {"toolsConfig[1].animations = 'chop|a,,walk|b'", "Error animation in tool: axe"},
        {"toolsConfig[1].animations = 'chop'", "Error animation in tool: axe"},
    };
    for (const Damage& d : cases)
        EXPECT_STOPS_WITH(startGame(d.changes), d.message);
}

TEST_F(DamagedConfigTest, BrokenGameParametersStop) {
    const Damage cases[] = {
        {"config.heightStepTime = 0", "height step time must > 0"},
        {"config = nil", "height step time must > 0"},
        {"config.fieldSizeMax = -1", "negative value at uint"},
        {"config.fieldSizeMax = -math.huge", "negative value at uint"},
        {"config.fieldSizeMax = 2^32",
         "config: [fieldSizeMax] is 4.29497e+09, a whole number of 0 to 4294967295 is needed"},
        {"config.heightStepTime = 0/0",
         "config: [heightStepTime] is -nan, a whole number of 0 to 4294967295 is needed"},
        {"config.climatSoftOffset = 0/0",
         "config: [climatSoftOffset] is -nan, a whole number of -2147483648 to 2147483647 is needed"},
        {"config.climatColdOffset = -1e300",
         "config: [climatColdOffset] is -1e+300, a whole number of -2147483648 to 2147483647 is needed"},
        {"config.chartColorStr = 'FF0000FF, 00FF00FF'", "Error! CheckedCast to QNL::HexTo<unsigned int> data: [ 00FF00FF]"},
        {"config.chartColorStr = 'FF0000FF,XYZ'", "Error! CheckedCast to QNL::HexTo<unsigned int> data: [XYZ]"},
        {"config.bowMatrixStr = '1 0 0 0 0 1 0 0 0 0 1 0 0 0 0'", "Error bow matrix"},
        {"config.bowMatrixStr = '1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 1'", "Error bow matrix"},
        {"config.bowMatrixStr = '1  0 0 0 0 1 0 0 0 0 1 0 0 0 0 1'", "Error! CheckedCast to float data: []"},
    };
    for (const Damage& d : cases)
        EXPECT_STOPS_WITH(startGame(d.changes), d.message);
}

TEST_F(DamagedConfigTest, GameParametersReadTheirKeys) {
    GameConfig& c = startGame(R"(
        config.chartColorStr = 'FF0000FF,'
        config.cameraSpeed = '2.5'
        config.cameraDistanceMin = 'far'
        config.expeditionResources = { wood = 2.9 }
        config.expeditionShipResources = { logs = 1e20, stone = -1e20 }
        config.fieldSizeMax = 4294967295.9
        config.climatSoftOffset = '-7.9'
        config.climatColdOffset = -2^31
    )");
    EXPECT_EQ(c.params.getUint("fieldSizeMax"), 4294967295u);
    EXPECT_EQ(c.params.getInt("climatSoftOffset"), -7);
    EXPECT_EQ(c.params.getInt("climatColdOffset"), INT32_MIN);
    EXPECT_EQ(c.params.getResourceList("expeditionShipResources"),
              (std::map<std::string, int32_t>{{"logs", INT32_MAX}, {"stone", INT32_MIN}}));
    EXPECT_EQ(c.params.chartColors, (std::vector<uint32_t>{0xFF0000FFu}));
    EXPECT_FLOAT_EQ(c.params.getFloat("cameraSpeed"), 2.5f);
    EXPECT_FLOAT_EQ(c.params.getFloat("cameraDistanceMin"), 0.0f);
    runScript("config.expeditionResources = { stone = 1 }; config.chartColorStr = ''");
    c.updateGameConfigs(scriptState());
    EXPECT_EQ(c.params.getResourceList("expeditionResources"),
              (std::map<std::string, int32_t>{{"stone", 1}, {"wood", 2}}));
    EXPECT_TRUE(c.params.chartColors.empty());
    EXPECT_EQ(GameParams::intNames.size(), 8u);
    EXPECT_EQ(GameParams::uintNames.size(), 64u);
    EXPECT_EQ(GameParams::floatNames.size(), 91u);
    const std::pair<float, int> masks[] = {{0.3f, 1}, {0.31f, 3}, {0.61f, 7}, {1.0f, 7}, {1.5f, 15}, {2.0f, 15},
                                           {2.01f, 31}};
    for (const auto& [size, mask] : masks)
        EXPECT_EQ(getDistanceLayerMask(size), mask) << size;
}

TEST_F(DamagedConfigTest, BrokenCfgTablesStopOrLoadNothing) {
    const std::pair<std::pair<const char*, const char*>, const char*> cases[] = {
        {{"cfg/tips.csv", "text,icon\n"}, "Error! List of tips is empty!"},
        {{"cfg/tips.csv", "text,image\nhello,x\n"}, "Column [icon] doesn't exists"},
        {{"cfg/tips.csv", "text,icon\nhello\n"}, "COLUM DOESN'T EXISITS IN ROW 0"},
        {{"cfg/names.csv", "Male,Female,VillageTitles\nA,B,\n"}, "Error! List of city names is empty!"},
        {{"cfg/names.csv", "Male,Female,VillageTitles\n,B,C\n"}, "Error! List of male names is empty!"},
        {{"cfg/names.csv", "Male,Female,VillageTitles\nA,,C\n"}, "Error! List of female names is empty!"},
        {{"cfg/firstPersonCameraSettings.csv",
          "animation,height offset,forward offset,angle x min,angle x max,angle y fixate on task\ndefault,high,0,0,0,0\n"},
         "Error! CheckedCast to float data: [high]"},
        {{"cfg/firstPersonCameraSettings.csv",
          "animation,height offset,forward offset,angle x min,angle x max,angle y fixate on task\ndefault,1,0,0,0,yes\n"},
         "Error! CheckedCast to bool data: [yes]"},
        // A Windows path in a mod's row: the reader's escape error names itself before the stop.
        {{"cfg/professionKit.csv", "Profession,Bone,Prefab\nsmith,a,models\\tools\\x.prefab\n"},
         "Exception at [GameConfig.loadCfgTables=>runtime_error] reason:[unknown escape sequence]"},
    };
    for (const auto& [file, message] : cases) {
        writeFile(file.first, file.second);
        EXPECT_STOPS_WITH(GameConfig::getInstance(), message);
        useShippedData();
    }
    // A missing optional table loads nothing; a later row for the same key wins.
    std::filesystem::remove("cfg/resourcesReplacement.csv");
    writeFile("cfg/professionKit.csv", "Profession,Bone,Prefab\nsmith,a,x.prefab\nsmith,b,y.prefab\n");
    GameConfig& c = *GameConfig::getInstance();
    EXPECT_TRUE(c.resourcesReplacement.empty());
    EXPECT_EQ(c.professionKits.at("smith").bone, "b");
    EXPECT_EQ(c.professionKits.at("smith").prefab, L"y.prefab");
    EXPECT_EQ(c.maleNames.size(), 7u);
    EXPECT_EQ(c.settlementTitles.size(), 5u);
    EXPECT_EQ(c.professionsWithoutLaborerTasks.size(), 2u);
}

TEST_F(DamagedConfigTest, DamagedTablesOfTheBuiltCfgPackLoadAsMissingOnes) {
    // A damaged required table stops as an empty one does.
    for (const auto& damage : testsupport::packDamages()) {
        SCOPED_TRACE(damage.what);
        testsupport::copyBuiltPack("cfg.pak", "cfg.pak");
        if (!damage.mounts) {
            EXPECT_EQ(testsupport::mountDamaged("cfg.pak", "cfg", "tips.csv", damage), TROVE_BAD_PACK);
            continue;
        }
        const auto mountAndLoad = [&] {
            if (testsupport::mountDamaged("cfg.pak", "cfg", "tips.csv", damage) == TROVE_OK)
                GameConfig::getInstance();
        };
        EXPECT_STOPS_WITH(mountAndLoad(), "Error! List of tips is empty!");
        EXPECT_TRUE(logHas(testsupport::unreadableEntryLine("cfg/tips.csv", "cfg.pak", "tips.csv")));
        EXPECT_TRUE(logHas("File not found [cfg/tips.csv"));
    }
    // A damaged optional table loads nothing, as a missing one; the pack's others load.
    const auto& damages = testsupport::packDamages();
    const auto dataDamage =
        std::find_if(damages.begin(), damages.end(), [](const auto& d) { return d.mounts; });
    ASSERT_NE(dataDamage, damages.end());
    testsupport::copyBuiltPack("cfg.pak", "cfg.pak");
    ASSERT_EQ(testsupport::mountDamaged("cfg.pak", "cfg", "resourcesReplacement.csv", *dataDamage), TROVE_OK);
    QNL::openLogFile();
    GameConfig& c = *GameConfig::getInstance();
    EXPECT_TRUE(c.resourcesReplacement.empty());
    EXPECT_FALSE(c.tips.empty());
    EXPECT_TRUE(logHas(testsupport::unreadableEntryLine("cfg/resourcesReplacement.csv", "cfg.pak",
                                                        "resourcesReplacement.csv")));
}

TEST_F(DamagedConfigTest, MusicTracksAndResolutions) {
    GameConfig& c = *GameConfig::getInstance();
    for (int i = 0; i < 20; ++i) {
        const std::string next = c.getNextMusicTrack("sounds/music/BKM_atmosphere_01.ogg");
        EXPECT_NE(next, "sounds/music/BKM_atmosphere_01.ogg");
    }
    EXPECT_EQ(c.soundtracks.size(), 8u);
    c.soundtracks = {"one.ogg"};
    EXPECT_EQ(c.getNextMusicTrack("one.ogg"), "one.ogg");
    c.soundtracks = {"a.ogg", "a.ogg"};
    EXPECT_EQ(c.getNextMusicTrack("a.ogg"), "a.ogg");

    EXPECT_EQ(formatResolution({1920, 1080, 59940, 1000}), "1920 x 1080 59Hz");
    EXPECT_EQ(formatResolution({800, 600, 60, 0}), "800 x 600 60Hz");
    EXPECT_EQ(formatResolutionKey({1920, 1080, 60, 1}), "1920 1080 60");
    UserSettings::clear();
    EXPECT_EQ(getSavedResolutionText(false), "  ");
    saveResolution({1280, 720, 144000, 1000});
    EXPECT_EQ(getSavedResolutionText(true), "1280 x 720 144Hz");
    clearSavedResolution();
    EXPECT_EQ(getSavedResolutionText(true), " x  Hz");
    EXPECT_FALSE(getCurrentDirectory().empty());
}

TEST_F(DamagedConfigTest, RandomDrawsComeFromTheTables) {
    GameConfig& c = *GameConfig::getInstance();
    for (int i = 0; i < 20; ++i) {
        const std::string name = c.getRandomName(true);
        EXPECT_NE(std::find(c.maleNames.begin(), c.maleNames.end(), name), c.maleNames.end());
        const std::string title = c.getRandomSettlementTitle();
        EXPECT_NE(std::find(c.settlementTitles.begin(), c.settlementTitles.end(), title), c.settlementTitles.end());
        EXPECT_FALSE(c.getRandomTip().text.empty());
    }
    EXPECT_STOPS_WITH(getRandomElement(std::vector<std::string>()),
                      "Error! Can't return random element from vector, vector empty!");
}
