#include "ConfigTestSupport.h"

#include <game/config/AnimalConfig.h>
#include <game/config/BuildingConfig.h>
#include <game/config/BuildingType.h>
#include <game/config/HumanConfig.h>
#include <game/config/LanguageManager.h>
#include <game/config/ResourceConfig.h>
#include <game/config/ResourceSourceConfig.h>
#include <game/input/CameraCity.h>
#include <game/input/DoInput.h>
#include <game/script/ShareToScripts.h>
#include <game/world/GameTime.h>

#include <engine/core/StringUtils.h>

#include <lua.hpp>

#include <algorithm>
#include <functional>
#include <map>
#include <string>

using namespace QNL;
using namespace configtest;

namespace {

class GameConfigTest : public ShippedDataTest {};

std::vector<std::string> names(const std::vector<EquipmentEntry>& list) {
    std::vector<std::string> out;
    for (const EquipmentEntry& e : list)
        out.push_back(e.name);
    return out;
}

// Whether the entry of the shipped script table sets the key.
bool entrySets(const char* table, const std::string& entry, const char* key) {
    lua_State* L = scriptState();
    lua_getglobal(L, table);
    bool set = false;
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, entry.c_str());
        if (lua_istable(L, -1)) {
            lua_getfield(L, -1, key);
            set = !lua_isnil(L, -1);
        }
    }
    lua_settop(L, 0);
    return set;
}

} // namespace

TEST_F(GameConfigTest, ShippedDataLoadsEveryKindInItsOrder) {
    QNL::openLogFile();
    GameConfig& c = startGame();
    EXPECT_TRUE(c.configsLoaded);
    const std::pair<const char*, size_t> counts[] = {
        {"Buffs", c.buffCfgs->size()},          {"Tornado", c.tornadoCfgs->size()},
        {"VikingRaid", c.vikingRaidCfgs->size()}, {"Discovery avalible", c.discoveryCfgs->size()},
        {"Abilities", c.abilityCfgs->size()},   {"Disease declining", c.diseaseDecliningCfgs->size()},
        {"Plants", c.plantCfgs->size()},         {"Resources", c.resourceCfgs->size()},
        {"Resource sources", c.resourceSourceCfgs->size()}, {"ResGen", c.resGenCfgs->size()},
        {"Buildings", c.buildingCfgs->size()},   {"Diseases", c.diseaseCfgs->size()},
        {"Crafts", c.craftCfgs->size()},         {"Technology", c.technologyCfgs->size()},
        {"Humans", c.humanCfgs->size()},         {"Animals", c.animalCfgs->size()},
    };
    const auto lines = testsupport::logMessages();
    auto at = lines.begin();
    for (const auto& [label, size] : counts) {
        EXPECT_GT(size, 0u) << label;
        const std::string line = std::string("config [") + label + "] loaded " + std::to_string(size) + " items";
        at = std::find(at, lines.end(), line);
        EXPECT_NE(at, lines.end()) << line << " (missing or out of order)";
    }
    EXPECT_TRUE(logHas("update game configs"));
    EXPECT_TRUE(logHas("Loaded 3 soundtracks"));
    EXPECT_TRUE(logHas("Loaded 4 tools config"));

    // Every record of every map kind is found by its name.
    for (const auto& [name, r] : *c.resourceCfgs)
        EXPECT_EQ(&c.getResourceCfg(name), &r);
    for (const auto& [name, r] : *c.resourceSourceCfgs)
        EXPECT_EQ(&c.getResourceSourceCfg(name), &r);
    for (const auto& [name, r] : *c.buildingCfgs)
        EXPECT_EQ(&c.getBuildingCfg(name), &r);
    for (const auto& [name, r] : *c.humanCfgs)
        EXPECT_EQ(&c.getHumanCfg(name), &r);
    for (const auto& [name, r] : *c.animalCfgs)
        EXPECT_EQ(&c.getAnimalCfg(name), &r);
    for (const auto& [name, r] : *c.plantCfgs)
        EXPECT_EQ(&c.getPlantCfg(name), &r);
    for (const auto& [name, r] : *c.diseaseCfgs)
        EXPECT_EQ(&c.getDiseaseCfg(name), &r);
    for (const auto& [name, r] : *c.buffCfgs)
        EXPECT_EQ(&c.getBuffCfg(name), &r);
    for (const auto& [name, r] : *c.craftCfgs)
        EXPECT_EQ(&c.getCraftConfig(name), &r);
    for (const auto& gen : *c.resGenCfgs)
        EXPECT_EQ(gen.resourceSource, &c.getResourceSourceCfg(gen.name));

    // Needed by name elsewhere in the game.
    c.getDiseaseCfg("pneumonia");
    c.getDiseaseCfg("avitaminosis");
    c.getHumanCfg("Peasant");
    EXPECT_EQ(c.getTechnologyName(0), "Agronomy");
    EXPECT_EQ(c.getCursorIcon("Building"), "GameSkin1/Mouse");
    EXPECT_EQ(c.getToolAnimation("axe", "chop"), "chop_tree");
    EXPECT_EQ(c.getBuildingVisibleName("House"), "@bld_House@");
    EXPECT_EQ(c.getBuildingVisibleName("Terramorphing"), "@bld_Terramorphing@");
    EXPECT_EQ(c.params.getUint("heightStepTime"), 50u);
    EXPECT_EQ(c.params.chartColors.size(), 5u);
    EXPECT_FLOAT_EQ(c.params.bowMatrix[3][0], 0.6f);
    EXPECT_FLOAT_EQ(c.params.bowMatrix[1][2], 1.0f);
    EXPECT_EQ(c.params.getResourceList("expeditionShipResources").at("bread"), 20);
    EXPECT_EQ(c.shipStageResources, (std::map<std::string, uint32_t>{{"bread", 20}, {"tools", 2}}));
    EXPECT_EQ(c.expeditionStageResources, (std::map<std::string, uint32_t>{{"logs", 35}}));

    // Every shown name of the shipped kinds has its translation.
    LanguageManager& lang = *LanguageManager::getInstance();
    std::vector<std::string> shown;
    for (const auto& [name, r] : *c.resourceCfgs)
        shown.push_back(r.visibleName);
    for (const auto& [name, b] : *c.buildingCfgs)
        shown.push_back(b.visibleName + b.description);
    for (const auto& [name, t] : *c.technologyCfgs)
        shown.push_back(t.visibleName + t.visibleDesc);
    for (const auto& [name, p] : *c.plantCfgs)
        shown.push_back(p.visibleName + p.growInfo);
    for (const Tip& tip : c.tips)
        shown.push_back(tip.text);
    for (const std::string& text : shown)
        EXPECT_EQ(lang.localize(utf8ToWide(text)).find(L'@'), std::wstring::npos) << text;
}

TEST_F(GameConfigTest, GameStartDerivesItsLists) {
    GameConfig& c = startGame();
    EXPECT_EQ(c.peasantCarryingCapacity, 20);
    EXPECT_EQ(c.wildAnimals, (std::vector<std::string>{"deer", "wolf"}));
    EXPECT_EQ(c.professions, (std::set<std::string>{"builder", "carrier", "farmer", "fisher", "gatherer", "herbalist",
                                                    "hospital", "hunter", "miner", "pasture", "smith",
                                                    "woodchopper", "woodcutter"}));
    EXPECT_EQ(c.foods, (std::vector<std::string>{"apples", "berries", "bread", "fish", "meat", "milk", "vegetables"}));
    // Tools by falling work bonus, dresses by their rising factor of the heat lost in the cold:
    // the best of each first, and every made tool or dress better than the default one.
    EXPECT_EQ(names(c.tools), (std::vector<std::string>{"tools", "default_tool"}));
    EXPECT_EQ(names(c.dresses), (std::vector<std::string>{"fur_coat", "clothes", "default_dress"}));
    // Vitamin C: vegetables (3 vitamins), berries (2), apples (1).
    EXPECT_EQ(c.foodsByVitamin.at(static_cast<int32_t>(vitaminHash("C"))),
              (std::vector<std::string>{"vegetables", "berries", "apples"}));
    EXPECT_EQ(c.foodsByVitamin.at(static_cast<int32_t>(vitaminHash("D"))),
              (std::vector<std::string>{"meat", "fish", "milk"}));
    EXPECT_FLOAT_EQ(c.maxResourceSourceRadius, 2.5f);
    EXPECT_EQ(c.minFoodValue, 100000u);
    EXPECT_EQ(c.professionQueue.count("builder"), 1u);
    // New small growing resources grow for the parameter's time.
    EXPECT_EQ(c.growingResourceGrowTime, 600000u);
}

TEST_F(GameConfigTest, SecondGameStartRefillsEveryKind) {
    GameConfig& c = startGame();
    const ResourceCfgs* resources = c.resourceCfgs;
    ASSERT_TRUE(c.buffCfgs->count("festival"));
    runScript("buffsConfig.festival = nil; resParamsConfig.planks.weight = 7; toolsConfig = nil");
    c.updateGameConfigs(scriptState());
    EXPECT_FALSE(c.buffCfgs->count("festival"));
    EXPECT_EQ(c.resourceCfgs, resources);  // refilled in place
    EXPECT_EQ(c.getResourceCfg("planks").weight, 7u);
    EXPECT_EQ(c.getToolAnimation("axe", "chop"), "chop_tree");  // a missing small table keeps the last content
}

TEST_F(GameConfigTest, RecordsTakeTheirDefaultsForMissingOrMistypedFields) {
    GameConfig& c = startGame(R"(
        buffsConfig.plain = { interpolate = 1, happy = '-3', moveScale = {}, timeout = -2.9 }
        resParamsConfig.plain = { weight = '3', coldResist = true, food = 0, vitamins = 'A' }
        resParamsConfig.food2 = { weight = 1, food = 1, vitamins = 'A,A, A,,' }
        resSourcesConfig.plain = { prefabs = 'p', minTemperature = '-20' }
        humansConfig.plain = { isCitizen = 1, luaClass = 7, sphereCenterY = 2 }
        diseaseConfig.plain = { decreaseWalk = 0.5, heavy = 1, healTime = '30', immunityTime = -1,
                                 medicamentCount = 4294967295.5 }
        animalsConfig.plain = { prefab = 'a,,b,', eatAnimations = 'e', walkAnimations = 'w', dieAnimations = 'd',
                                stayAnimation = 's', sleepAnimation = 'z', hunterPriority = 300, modelRotateAngle = 180,
                                production = 5, resourceOut = { meat = 2.9 }, ageGrown = '5', wild = 1 }
        technologiesConfig.bare = { dependencies = { 'Mining', {}, 'Forestry' } }
        craftConfig.bare = { resourceOut = 'logs', resources = 5 }
        resGenConfig.pine.tiltMax = 300
    )");
    const BuffConfig& buff = c.getBuffCfg("plain");
    EXPECT_FALSE(buff.interpolate);
    EXPECT_EQ(buff.happy, -3);
    EXPECT_EQ(buff.timeout, -2);
    EXPECT_FLOAT_EQ(buff.moveScale, 1.0f);
    EXPECT_FLOAT_EQ(buff.workScale, 1.0f);
    const ResourceConfig& res = c.getResourceCfg("plain");
    EXPECT_EQ(res.weight, 3u);
    EXPECT_FLOAT_EQ(res.coldResist, 1.0f);
    EXPECT_TRUE(res.vitamins.empty());
    EXPECT_EQ(res.storageClass, storageClassHash("DEFAULT"));
    EXPECT_EQ(c.getResourceCfg("food2").vitamins,
              (std::set<uint32_t>{vitaminHash("A"), vitaminHash(" A"), 0u}));
    const ResourceSourceConfig& src = c.getResourceSourceCfg("plain");
    ASSERT_EQ(src.prefabs.size(), 1u);
    EXPECT_FLOAT_EQ(src.prefabs[0].scaleFrom, 1.0f);
    EXPECT_EQ(src.temperatureMin, -20);
    EXPECT_FLOAT_EQ(src.visionRadius, 10.0f);
    EXPECT_FLOAT_EQ(src.lifeTimeCoef, 2.0f);
    EXPECT_FLOAT_EQ(src.coldDieChance, 50.0f);
    EXPECT_EQ(src.resourceClass, 0u);
    const HumanConfig& human = c.getHumanCfg("plain");
    EXPECT_FALSE(human.isCitizen);
    EXPECT_EQ(human.luaClass, "7");
    EXPECT_FLOAT_EQ(human.sphereCenterY, 2.0f);
    const DiseaseConfig& disease = c.getDiseaseCfg("plain");
    EXPECT_FLOAT_EQ(disease.getWalkDecrease(), 0.5f);
    EXPECT_FLOAT_EQ(disease.decreaseWork, 0.0f);
    EXPECT_FALSE(disease.heavy);
    EXPECT_EQ(disease.healTime, 30u);
    EXPECT_EQ(disease.immunityTime, 4294967295u);
    EXPECT_EQ(disease.medicamentCount, 4294967295u);
    const AnimalConfig& animal = c.getAnimalCfg("plain");
    EXPECT_EQ(animal.prefab, (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(animal.hunterPriority, 44);
    EXPECT_NEAR(animal.modelRotateAngle, 3.1415927f, 1e-6f);
    EXPECT_FALSE(animal.haveResourcesProduction());
    EXPECT_EQ(animal.resourceOut.at("meat"), 2);
    EXPECT_EQ(animal.ageGrown, 5u);
    EXPECT_FALSE(animal.wild);
    EXPECT_FLOAT_EQ(animal.visionRadius, 10.0f);
    EXPECT_FLOAT_EQ(animal.speed, 0.1f);
    const TechnologyConfig& tech = c.technologyCfgs->at("bare");
    EXPECT_EQ(tech.getDependencies(), (std::vector<std::string>{"Mining"}));
    EXPECT_FLOAT_EQ(tech.getBonus(5), 0.0f);
    EXPECT_TRUE(c.getCraftConfig("bare").needResources.empty());
    EXPECT_TRUE(c.getCraftConfig("bare").isCraft());
    for (const auto& gen : *c.resGenCfgs) {
        if (gen.name == "pine") {
            EXPECT_EQ(gen.tiltMax, 44);
        }
    }
}

TEST_F(GameConfigTest, AbilitiesAreSortedByNameAndTablesStopAtTheFirstNonTable) {
    GameConfig& c = startGame(R"(
        abilitiesConfig = { storm = { timeout = 1 }, Rain = { timeout = 2 }, fire = { timeout = 3 } }
        buffsConfig = { { happy = 1 }, 7, { happy = 3 } }
    )");
    ASSERT_EQ(c.abilityCfgs->size(), 3u);
    EXPECT_EQ((*c.abilityCfgs)[0].name, "Rain");
    EXPECT_EQ((*c.abilityCfgs)[1].name, "fire");
    EXPECT_EQ((*c.abilityCfgs)[2].name, "storm");
    EXPECT_EQ(c.buffCfgs->size(), 1u);
}

TEST_F(GameConfigTest, BuildingsDeriveTypesCellsColoursAndPrices) {
    GameConfig& c = startGame(R"(
        table.insert(getBuildingNames(), 'Cells')
        table.insert(getBuildingNames(), 'NoTable')
        Cells = { config = { durability = 1, widthCells = 3, lengthCells = 2, cellsParams = '0-4|W,5|N,',
                             radiusColor = 'ff00zz80', disableTerrainAutoaligment = 2, type = 'Harbor',
                             price = { logs = -1 } } }
    )");
    const BuildingConfig& house = c.getBuildingCfg("House");
    EXPECT_EQ(house.getType(), House);
    EXPECT_FALSE(house.isWorkBuilding());
    EXPECT_TRUE(house.haveDoor);
    EXPECT_FLOAT_EQ(house.doorOffset.x, 1.5f);
    EXPECT_FLOAT_EQ(house.modelCenter.y, 1.5f);
    EXPECT_EQ(house.indoorCells, (IndoorHouseCellVector{0, 0, 0, 0, 2, 0, 0, 0, 0}));
    EXPECT_FLOAT_EQ(house.actionRadiusColor.w, 0.99609375f);
    EXPECT_EQ(house.anglePlaceMax, 10u);
    EXPECT_EQ(c.getBuildingCfg("Road").anglePlaceMax, 5u) << "the default without allowAngle";
    EXPECT_EQ(house.prefabSteps.size(), 3u);
    EXPECT_TRUE(c.getBuildingCfg("Field").isCellsBuilding());
    EXPECT_EQ(c.getBuildingCfg("Quarry").extractDepositType, EXTRACT_STONE);
    EXPECT_EQ(c.getBuildingCfg("Well").indoorCells, (IndoorHouseCellVector{INDOOR_WATER}));
    const BuildingConfig& cells = c.getBuildingCfg("Cells");
    EXPECT_EQ(cells.indoorCells, (IndoorHouseCellVector{1, 1, 0, 1, 1, 2}));
    EXPECT_FLOAT_EQ(cells.actionRadiusColor.x, 255.0f / 256.0f);
    EXPECT_FLOAT_EQ(cells.actionRadiusColor.z, 0.0f);
    EXPECT_FLOAT_EQ(cells.actionRadiusColor.w, 0.5f);
    EXPECT_FALSE(cells.terrainAutoaligmentDisabled);
    EXPECT_TRUE(cells.isHarborBuilding());
    EXPECT_FALSE(c.hasBuildingCfg("NoTable"));
    // The price text, in the resources' name order.
    EXPECT_EQ(LanguageManager::getInstance()->localize(L"@priceHouse@"),
              L"[image='res_logs'] x20, [image='res_stone'] x5");
    EXPECT_EQ(LanguageManager::getInstance()->localize(L"[@priceRoad@]"), L"[]");
    // An amount is shown as the unsigned number it is stored as.
    EXPECT_EQ(cells.buildResources.at("logs"), 4294967295u);
    EXPECT_EQ(LanguageManager::getInstance()->localize(L"@priceCells@"), L"[image='res_logs'] x4294967295");
}

TEST_F(GameConfigTest, LookupsOfOtherTables) {
    GameConfig& c = startGame();
    EXPECT_EQ(c.getResourceReplacement("wood"), "logs");
    EXPECT_EQ(c.getResourceReplacement("planks"), "planks");
    EXPECT_EQ(&c.getFirstPersonCameraSettings("walk"), &c.getFirstPersonCameraSettings("default"));
    EXPECT_TRUE(c.getFirstPersonCameraSettings("chop").angleYFixateOnTask);
    QNL::openLogFile();
    EXPECT_EQ(c.getToolAnimation("spear", "x"), "");
    EXPECT_EQ(c.getToolAnimation("axe", "x"), "");
    EXPECT_TRUE(logHas("WARNING! Tool not found [spear]"));
    EXPECT_TRUE(logHas("WARNING! Tool's [axe] animation [x] not found"));
    std::multimap<int32_t, std::pair<std::string, int32_t>> sorted;
    sortResourcesByConfigOrder({{"bread", 3}, {"logs", 0}, {"stone", 2}}, sorted, true);
    ASSERT_EQ(sorted.size(), 2u);
    EXPECT_EQ(sorted.begin()->second.first, "stone");
    sorted.clear();
    sortResourcesByConfigOrder({{"bread", 3}, {"logs", 0}}, sorted, false);
    EXPECT_EQ(sorted.begin()->second.first, "logs");
}

namespace {

struct LookupCase {
    std::function<void(GameConfig&)> lookup;
    std::string message;
};

} // namespace

TEST_F(GameConfigTest, UnknownRecordNamesStopWithTheirMessage) {
    const LookupCase cases[] = {
        {[](GameConfig& c) { c.getResourceCfg("Logs"); }, "resource not found [Logs]"},
        {[](GameConfig& c) { c.getResourceSourceCfg("oak"); }, "resource source not found [oak]"},
        {[](GameConfig& c) { c.getBuildingCfg("Castle"); }, "build not found [Castle]"},
        {[](GameConfig& c) { c.getHumanCfg("Knight"); }, "human not found [Knight]"},
        {[](GameConfig& c) { c.getAnimalCfg("bear"); }, "animal not found [bear]"},
        {[](GameConfig& c) { c.getPlantCfg("rye"); }, "plant not found [rye]"},
        {[](GameConfig& c) { c.getDiseaseCfg("plague"); }, "disease not found [plague]"},
    };
    for (const LookupCase& tc : cases)
        EXPECT_STOPS_WITH(tc.lookup(startGame()), tc.message);
}

TEST_F(GameConfigTest, OtherUnknownLookupsStopWithTheirMessage) {
    const LookupCase cases[] = {
        {[](GameConfig& c) { c.getBuffCfg("joy"); }, "buff not found [joy]"},
        {[](GameConfig& c) { c.getCraftConfig("beer"); }, "craft not found [beer]"},
        {[](GameConfig& c) { c.getBuildingVisibleName("Castle"); }, "build not found [Castle]"},
        {[](GameConfig& c) { c.getTechnologyName(static_cast<uint32_t>(c.technologyCfgs->size())); },
         "technology num is too big"},
        {[](GameConfig& c) { c.getCursorIcon("fly"); }, "text [col=mode] not found!"},
        {[](GameConfig& c) { c.technologyCfgs->begin()->second.getBonus(6); }, "Error! Bad technology number"},
        {[](GameConfig& c) { c.resourceSourceCfgs->begin()->second.getPrefab(9); },
         "Bad num prefab [9] in resource config: apple_tree"},
    };
    for (const LookupCase& tc : cases)
        EXPECT_STOPS_WITH(tc.lookup(startGame()), tc.message);
}

// Satiety, water and heat fall by one per game millisecond: a shipped kind must outlast a
// good part of a day between meals, every fuel must warm a house and every food must feed. The
// stock notice counts as fuel every good with a burning time, and houses burn coal and firewood.
TEST_F(GameConfigTest, ShippedLivingKindsLastBetweenMealsAndEveryFuelWarms) {
    GameConfig& c = startGame();
    const uint64_t quarterDay = GameTime::dayMs / 4;
    for (const auto& [name, h] : *c.humanCfgs) {
        EXPECT_GE(static_cast<uint64_t>(h.maxSatiety) - h.criticalSatiety, quarterDay) << name;
        EXPECT_GE(static_cast<uint64_t>(h.maxHeat) - h.criticalHeat, quarterDay) << name;
    }
    for (const auto& [name, a] : *c.animalCfgs) {
        if (a.isWild())
            continue;
        EXPECT_GE(a.satietyMax, quarterDay) << name;
        EXPECT_GE(a.waterSatietyMax, quarterDay) << name;
    }
    for (const auto& [name, r] : *c.resourceCfgs) {
        if (r.fireTime != 0) {
            EXPECT_GE(r.warm / r.fireTime, 1u) << name << " warms nobody";
            EXPECT_TRUE(name == "coal" || name == "firewood") << name << " counts as fuel that no house burns";
        }
        if (r.food != 0) {
            EXPECT_GE(r.food, quarterDay / 10) << name << " hardly feeds";
        }
    }
}

// The ring of a kind's reach is drawn with its colour's alpha: a kind with a reach must show it.
TEST_F(GameConfigTest, EveryShippedKindWithAReachShowsItsRing) {
    GameConfig& c = startGame();
    for (const auto& [name, kind] : *c.buildingCfgs)
        if (kind.actionRadius > 0.0001f)
            EXPECT_GT(kind.actionRadiusColor.w, 0.1f) << name;
}

// In the default icon mode the icons over citizens and buildings fade from the near to the far
// distance of the camera's eye: what the camera looks at from its nearest must show its icons.
TEST_F(GameConfigTest, ShippedIconsShowWhereTheCameraLooksAndFadeBeyond) {
    const GameParams& params = startGame().params;
    EXPECT_GE(params.getFloat("iconRadiusAlphaStart"), params.getFloat("cameraDistanceMin"));
    EXPECT_GT(params.getFloat("iconRadiusAlphaEnd"), params.getFloat("iconRadiusAlphaStart"));
}

// A camera key tapped for one frame of 100 ms pans the city camera by less than its distance,
// at every distance the zoom allows: what it looked at stays in the view.
TEST_F(GameConfigTest, ShippedCameraKeyTapKeepsWhatTheCameraLookedAtInView) {
    const GameParams& params = startGame().params;
    const float nearest = params.getFloat("cameraDistanceMin");
    const float farthest = params.getFloat("cameraDistanceMax");
    for (const float dist : {nearest, (nearest + farthest) * 0.5f, farthest}) {
        SCOPED_TRACE(dist);
        CameraCity camera;
        camera.posX = camera.posZ = 256.0f;
        camera.dist = dist;
        camera.move(D3DXVECTOR3(1.0f, 0.0f, 0.0f), 100);
        EXPECT_GT(camera.posX, 256.0f);
        EXPECT_LT(camera.posX - 256.0f, dist);
    }
}

// The cursor at a border of the screen pans the camera toward it, and more strongly the nearer
// it stands; over a window only at the band's outer tenth.
TEST_F(GameConfigTest, ShippedEdgeBandPullsTheCameraTowardTheBorder) {
    const float band = startGame().params.getFloat("cameraOffsetScroll");
    const D3DXVECTOR3 right(1.0f, 0.0f, 0.0f), forward(0.0f, 0.0f, 1.0f);
    const auto pull = [&](float fromRight, bool overGui) {
        EdgeScrollInput in;
        in.right = 1280.0f;
        in.bottom = 720.0f;
        in.mouseX = in.right - fromRight;
        in.mouseY = 360.0f;
        in.overGui = overGui;
        D3DXVECTOR3 dir(0.0f, 0.0f, 0.0f);
        float factor = 0.0f;
        addEdgeScroll(in, band, right, forward, dir, factor);
        EXPECT_GE(dir.x, 0.0f);
        return factor;
    };
    EXPECT_GT(pull(0.0f, false), 0.9f);
    EXPECT_GT(pull(0.0f, true), 0.9f);
    EXPECT_GT(pull(band * 0.5f, false), 0.3f);
    EXPECT_GT(pull(band * 0.5f, false), pull(band * 0.75f, false));
    EXPECT_EQ(pull(band * 0.5f, true), 0.0f);
    EXPECT_EQ(pull(band + 1.0f, false), 0.0f);
}

// The stores and the recipes show each good under a name of its own, and a recipe under its
// good's name.
TEST_F(GameConfigTest, EveryShippedGoodAndRecipeShowsItsOwnName) {
    GameConfig& c = startGame();
    std::map<std::string, std::string> goodOfName;
    for (const auto& [name, r] : *c.resourceCfgs) {
        if (r.visibleName.empty())
            continue;
        const auto [it, added] = goodOfName.emplace(r.visibleName, name);
        EXPECT_TRUE(added) << name << " and " << it->second << " both show as " << r.visibleName;
    }
    for (const auto& [name, craft] : *c.craftCfgs)
        EXPECT_EQ(craft.visibleName, c.getResourceCfg(craft.resourceOut).visibleName) << name;
}

// A kind that lightning can set on fire must be able to burn (a kind that needs no water to
// put it out never burns); the work places of a kind other than a house are filled by its
// profession only; the rules for a pasture's animals (no pulling down, the kill statistic)
// know it by the profession "pasture".
TEST_F(GameConfigTest, ShippedBuildingsMeetTheRulesThatReadThem) {
    GameConfig& c = startGame();
    for (const auto& [name, kind] : *c.buildingCfgs) {
        if (kind.fireChance > 0.0001f)
            EXPECT_GT(kind.extinguishCount, 0u) << name << " catches fire but never burns";
        if (kind.workersMax > 0 && kind.getType() != BuildingType::House)
            EXPECT_FALSE(kind.profession.empty()) << name << " has work places that nobody fills";
        if (kind.getType() == BuildingType::Pasture)
            EXPECT_EQ(kind.profession, "pasture") << name;
    }
}

// No kind catches fire more often in a year than a house: each fire calls the settlers out to
// the well, in the frost too, and a woodshed not put out leaves the settlement without firewood.
TEST_F(GameConfigTest, NoShippedKindCatchesFireMoreOftenThanAHouse) {
    GameConfig& c = startGame();
    const auto firesAYear = [](const BuildingConfig& kind) {
        return kind.fireChance / 100.0 * (GameTime::yearSecs * 1000.0 / std::max(kind.fireCheckTime, 1u));
    };
    const double house = firesAYear(c.buildingCfgs->at("House"));
    ASSERT_GT(house, 0.0);
    for (const auto& [name, kind] : *c.buildingCfgs)
        if (kind.fireChance > 0.0001f) {
            EXPECT_GT(kind.fireCheckTime, 0u) << name;
            EXPECT_LE(firesAYear(kind), house) << name;
        }
}

// Felling and breaking take work for every unit; a tree stands in the way; a source that the
// frost can kill says how readily (the default, one in two, is no tree's).
TEST_F(GameConfigTest, ShippedSourcesTakeWorkStandInTheWayAndFearTheFrostAsSet) {
    GameConfig& c = startGame();
    const uint32_t logs = 1, stone = 2, ore = 4, clay = 128;
    for (const auto& [name, source] : *c.resourceSourceCfgs) {
        const uint32_t kind = source.getResourceClass();
        if (kind == logs || kind == stone || kind == ore || kind == clay)
            EXPECT_GT(c.getResourceCfg(source.getResourceOut()).getMineWork(), 0u) << name << " is mined at once";
        if (kind == logs)
            EXPECT_GT(source.collisionRadius, 0.0f) << name << " is walked through";
        if (entrySets("resSourcesConfig", name, "minTemperature"))
            EXPECT_TRUE(entrySets("resSourcesConfig", name, "coldDieChance")) << name;
    }
}

// A vitamin counts as missed when none of it was eaten for the period: the vitamins of the
// last meal still count at the hungriest. The immunity decline (a percentage added to a
// disease's chance) grows with every missed vitamin. Shy game is less dangerous than the
// predators; a grazing kind goes hungry in the cold before the frost.
TEST_F(GameConfigTest, ShippedLivingKindsMeetTheRulesThatReadThem) {
    GameConfig& c = startGame();
    EXPECT_GE(c.params.getUint("workerFoodDecliningPeriod"),
              static_cast<uint32_t>(c.getHumanCfg("Peasant").maxSatiety));
    const std::vector<float>& declining = *c.diseaseDecliningCfgs;
    ASSERT_FALSE(declining.empty());
    EXPECT_GE(declining.front(), 1.0f) << "below a point of a percentage";
    for (size_t i = 1; i < declining.size(); ++i)
        EXPECT_GT(declining[i], declining[i - 1]) << "missed vitamins " << i + 1;
    for (const auto& [name, animal] : *c.animalCfgs) {
        if (!animal.isWild() && !animal.getFoodResource().empty())
            EXPECT_GT(animal.getSatietyReduceTemperature(), 0) << name;
        if (!animal.isWild() || !animal.isFearPeople())
            continue;
        for (const auto& [other, predator] : *c.animalCfgs)
            if (predator.isWild() && !predator.isFearPeople())
                EXPECT_LT(static_cast<int>(animal.hunterPriority), static_cast<int>(predator.hunterPriority))
                    << name << " against " << other;
    }
}
