// The shipped building classes: every kind of the shipped configuration gets its class, the
// callbacks it defines and nothing else, stands on the terrain, lays out its piles, survives a
// save and a load, and keeps its configuration in the class table.
#include "tests/game/world/LiveWorldTestSupport.h"

#include <game/buildings/Building.h>
#include <game/buildings/ResourceGroup.h>
#include <game/config/BuildingConfig.h>
#include <game/config/BuildingType.h>
#include <game/config/GameConfig.h>
#include <game/map/Expedition.h>
#include <game/map/GameMap.h>
#include <game/world/IconsObject.h>

#include <pugixml.hpp>

#include <initializer_list>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace QNL;
using namespace QNL::livetest;

namespace {

constexpr float scriptsGround = 2.5f;

// Callback bits of the shipped classes.
constexpr uint32_t bitInit = 1u << 0;
constexpr uint32_t bitStateChange = 1u << 2;
constexpr uint32_t bitBuildArea = 1u << 4;
constexpr uint32_t bitEvent = 1u << 5;
constexpr uint32_t bitUpdate = 1u << 6;
constexpr uint32_t bitWorker = 1u << 8;
constexpr uint32_t bitBuild = 1u << 11;
// Every class: sites without a model's building places get a ring of them.
constexpr uint32_t bitPivots = 1u << 16;
constexpr uint32_t bitHeight = 1u << 17;
constexpr uint32_t bitOutputArea = 1u << 19;

struct ShippedKind {
    const char* name;
    const char* luaClass;
    uint32_t mask;
    bool materials;
    bool output;
};

const ShippedKind shippedKinds[] = {
    {"House", "House", bitBuildArea | bitBuild | bitPivots | bitHeight, true, false},
    {"Big_house", "House", bitBuildArea | bitBuild | bitPivots | bitHeight, true, false},
    {"Barn", "Barn", bitBuildArea | bitBuild | bitPivots | bitHeight | bitOutputArea, true, true},
    {"Woodcutter", "Woodcutter", bitBuildArea | bitWorker | bitBuild | bitPivots | bitHeight | bitOutputArea, true, true},
    {"Quarry", "Quarry", bitBuildArea | bitWorker | bitBuild | bitPivots | bitHeight | bitOutputArea, true, true},
    {"Field", "Field", bitInit | bitBuildArea | bitEvent | bitWorker | bitBuild | bitPivots | bitHeight, false, false},
    {"Pasture", "Pasture", bitInit | bitBuildArea | bitEvent | bitWorker | bitBuild | bitPivots | bitHeight, true, false},
    {"Smithy", "Workshop", bitInit | bitBuildArea | bitWorker | bitBuild | bitPivots | bitHeight | bitOutputArea, true,
     true},
    {"Woodshed", "Woodshed", bitInit | bitBuildArea | bitWorker | bitBuild | bitPivots | bitHeight | bitOutputArea, true,
     true},
    {"Well", "Well", bitBuildArea | bitUpdate | bitBuild | bitPivots | bitHeight, true, false},
    {"Road", "Road", bitBuild | bitPivots | bitHeight, false, false},
    {"Stone_road", "Road", bitBuild | bitPivots | bitHeight, false, false},
    {"Harbor", "Harbor", bitInit | bitStateChange | bitBuildArea | bitBuild | bitPivots | bitHeight, true, false},
    {"Traveler", "Traveler", bitBuildArea | bitBuild | bitPivots | bitHeight, false, false},
    {"TravelerShip", "Traveler", bitBuildArea | bitBuild | bitPivots | bitHeight, false, false},
};

std::string scriptsNodeText(const pugi::xml_node& node) {
    std::ostringstream out;
    node.print(out, "", pugi::format_raw);
    return out.str();
}

class BuildingScriptsTest : public LiveWorldTest {
protected:
    BuildingScriptsTest() {
        test::useShippedBuildingScripts();
        runScript("require 'scripts/buildings'");
        initBuildingStatusIcons();
        scriptsGroundMap();
    }

    ~BuildingScriptsTest() override {
        if (GameMap::hasInstance())
            for (const std::shared_ptr<Building>& building : made)
                building->releaseIcons();
    }

    static void scriptsGroundMap() {
        testsupport::setLandHeights(64, std::vector<float>(64 * 64, scriptsGround));
        testsupport::buildOpenNavigation();
    }

    // Every shipped kind made by the map, side by side; cells kinds get 4 x 3 cells.
    std::vector<std::shared_ptr<Building>> scriptsMakeAll() {
        std::vector<std::shared_ptr<Building>> all;
        float x = 6.0f;
        for (const ShippedKind& kind : shippedKinds) {
            auto building =
                GameMap::getInstance()->createBuilding(kind.name, D3DXVECTOR2(x, 20.0f), 0.0f, 4, 3);
            EXPECT_TRUE(building) << kind.name;
            if (!building)
                continue;
            all.push_back(building);
            made.push_back(building);
            x += 4.0f;
        }
        return all;
    }

    // A building of the kind read from the building's save, made at the position.
    std::shared_ptr<Building> loadedCopy(const char* kind, Building& building, const D3DXVECTOR2& at) {
        pugi::xml_document document;
        pugi::xml_node node = document.append_child("b");
        building.save(node);
        auto copy = GameMap::getInstance()->createBuilding(kind, at, 0.0f, 1, 1, 0, nullptr, &node, 10);
        if (copy)
            made.push_back(copy);
        return copy;
    }

    std::vector<std::shared_ptr<Building>> made;
};

TEST_F(BuildingScriptsTest, everyShippedKindGetsItsClassItsCallbacksAndItsPiles) {
    const std::vector<std::shared_ptr<Building>> all = scriptsMakeAll();
    ASSERT_EQ(all.size(), std::size(shippedKinds));
    for (size_t i = 0; i < all.size(); ++i) {
        const ShippedKind& kind = shippedKinds[i];
        Building& building = *all[i];
        SCOPED_TRACE(kind.name);
        EXPECT_EQ(building.getLuaClassName(), kind.luaClass);
        EXPECT_EQ(building.funcMask, kind.mask);
        EXPECT_FLOAT_EQ(building.getPos3D().y, scriptsGround);
        EXPECT_EQ(building.materialsGroup != nullptr, kind.materials);
        EXPECT_EQ(building.outputGroup != nullptr, kind.output);
    }
}

TEST_F(BuildingScriptsTest, theClassesSetUpTheirWork) {
    GameMap& map = *GameMap::getInstance();
    auto field = map.createBuilding("Field", D3DXVECTOR2(10.0f, 10.0f), 0.0f, 6, 4);
    auto pasture = map.createBuilding("Pasture", D3DXVECTOR2(20.0f, 10.0f), 0.0f, 4, 4);
    auto smithy = map.createBuilding("Smithy", D3DXVECTOR2(30.0f, 10.0f), 0.0f, 1, 1);
    auto harbor = map.createBuilding("Harbor", D3DXVECTOR2(40.0f, 10.0f), 0.0f, 1, 1);
    auto woodshed = map.createBuilding("Woodshed", D3DXVECTOR2(60.0f, 10.0f), 0.0f, 1, 1);
    ASSERT_TRUE(field && pasture && smithy && harbor && woodshed);
    made = {field, pasture, smithy, harbor, woodshed};

    EXPECT_EQ(field->getPlantType(), "vegetables");
    EXPECT_EQ(field->getWorkMode("work_res"), "vegetables");
    ASSERT_GT(field->GetPlantCellCount(), 0u);
    EXPECT_NE(field->GetPlantCell(0)->getPlantCfg(), nullptr);
    ASSERT_NE(pasture->animalCfg, nullptr);
    EXPECT_EQ(pasture->animalCfg->name, "sheep");
    EXPECT_EQ(smithy->getCraftRecipes(), (std::vector<std::string>{"fur_coat", "clothes", "iron", "tools"}));
    EXPECT_EQ(woodshed->getCraftRecipes(), (std::vector<std::string>{"firewood"}));
    EXPECT_EQ(harbor->getWorkMode("expedition_type"), "0");

    // A harbour read from a save keeps the goal it was given.
    harbor->setWorkMode("expedition_type", "2");
    auto again = loadedCopy("Harbor", *harbor, D3DXVECTOR2(50.0f, 10.0f));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->getWorkMode("expedition_type"), "2");
}

// A harbour sends one expedition of its goal when it is built, and none again: not from a
// later change of its state, nor when it is loaded from a save.
TEST_F(BuildingScriptsTest, aBuiltHarbourSendsOneExpeditionOfItsGoal) {
    GameMap& map = *GameMap::getInstance();
    auto harbor = map.createBuilding("Harbor", D3DXVECTOR2(40.0f, 10.0f), 0.0f, 1, 1);
    ASSERT_TRUE(harbor);
    made = {harbor};
    harbor->setWorkMode("expedition_type", "1");
    EXPECT_TRUE(map.getExpeditions().empty());
    harbor->instantlyBuild();
    std::vector<Expedition> sent = map.getExpeditions();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].getBuilding(), harbor.get());
    EXPECT_EQ(sent[0].type, 1);
    EXPECT_EQ(sent[0].t, 0u);
    harbor->instantlyBuild();
    EXPECT_EQ(map.getExpeditions().size(), 1u);

    auto again = loadedCopy("Harbor", *harbor, D3DXVECTOR2(50.0f, 10.0f));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->getState(), BUILDING_BUILT);
    EXPECT_EQ(map.getExpeditions().size(), 1u);
}

// The build tool's preview stands built but off the map: moving the tool sends nothing.
TEST_F(BuildingScriptsTest, aHarbourPreviewSendsNoExpedition) {
    GameMap& map = *GameMap::getInstance();
    auto preview = map.newBuilding("Harbor", D3DXVECTOR2(40.0f, 10.0f), 0.0f, 1, 1, 0);
    ASSERT_TRUE(preview);
    preview->setCurrentState(BUILDING_BUILT);
    preview->initBuilding();
    EXPECT_TRUE(map.getExpeditions().empty());
    EXPECT_EQ(preview->getWorkMode("expedition_sent"), "");
}

TEST_F(BuildingScriptsTest, aHouseUpgradedWithItsMaterialsBecomesABigHouseSite) {
    GameMap& map = *GameMap::getInstance();
    auto house = map.createBuilding("House", D3DXVECTOR2(20.0f, 20.0f), 0.0f, 1, 1);
    ASSERT_TRUE(house);
    made.push_back(house);
    house->instantlyBuild();
    house->StartUpgrade();
    ASSERT_TRUE(house->hasFlag(UPGRADING));
    for (const auto& [name, amount] : house->getResourcesToBuilding())
        house->setResourceCount(name, amount);
    house->checkBuildResources();
    house->releaseIcons();
    made.clear();
    const ObjectUID uid = house->getUID();
    house.reset();
    map.realRemoveBuildings();

    std::shared_ptr<Building> big = map.findBuilding(uid);
    ASSERT_TRUE(big);
    made.push_back(big);
    EXPECT_EQ(big->getName(), "Big_house");
    EXPECT_EQ(big->getLuaClassName(), "House");
    EXPECT_EQ(big->getState(), BUILDING_CONSTRUCTION);
    EXPECT_TRUE(big->hasFlag(COMPLETE));
    // Its materials came with the upgrade: no piles wait for them.
    EXPECT_EQ(big->getMaterialsGroup(), nullptr);
    EXPECT_GE(big->buildWork, 1u);
}

TEST_F(BuildingScriptsTest, theConfigurationLivesInTheClassTables) {
    const GameConfig& config = *GameConfig::getInstance();
    const BuildingConfig& house = config.getBuildingCfg("House");
    EXPECT_EQ(house.luaClass, "House");
    EXPECT_EQ(house.width, 3u);
    EXPECT_EQ(house.upgrade, "Big_house");
    EXPECT_EQ(config.getBuildingCfg("Smithy").luaClass, "Workshop");

    // The class tables hold both the configuration and the callbacks; the callback-name table
    // reaches the scripts in its fixed order.
    runScript(R"(
        local names = Building:getLuafuncNames()
        scriptsChecks = {
            config = House.config.widthCells == 3 and Barn.config.storageClass == 'RESOURCE',
            names = #names == 22 and names[1] == 'init' and names[18] == 'onHeightCalculation'
                and names[22] == 'onDestroy',
            inherited = classDefines(Woodcutter, 'generateResourceArea') and not classDefines(Woodcutter, 'init')
                and not classDefines(Woodcutter, 'getUID'),
        }
    )");
    for (const char* key : {"config", "names", "inherited"}) {
        lua_State* L = GameLuaMachine::getInstance()->getMainState();
        LuaMutexGuard lock(L);
        lua_getglobal(L, "scriptsChecks");
        lua_getfield(L, -1, key);
        EXPECT_TRUE(lua_toboolean(L, -1)) << key;
        lua_pop(L, 2);
    }
}

TEST_F(BuildingScriptsTest, everyShippedKindBuiltSavedAndLoadedGivesTheSameSection) {
    pugi::xml_document first;
    pugi::xml_node level = first.append_child("level");
    std::vector<ObjectUID> uids;
    {
        const std::vector<std::shared_ptr<Building>> all = scriptsMakeAll();
        for (size_t i = 0; i < all.size(); i += 2)
            all[i]->instantlyBuild();
        for (const std::shared_ptr<Building>& building : all) {
            if (building->getState() == BUILDING_BUILT) {
                EXPECT_EQ(building->materialsGroup, nullptr) << building->getName();
            }
            uids.push_back(building->getUID());
        }
        GameMap::getInstance()->saveBuildings(level);
        for (const std::shared_ptr<Building>& building : made)
            building->releaseIcons();
        made.clear();
    }
    const pugi::xml_object_range<pugi::xml_named_node_iterator> saved =
        level.child("buildings").children("b");
    ASSERT_EQ(static_cast<size_t>(std::distance(saved.begin(), saved.end())), std::size(shippedKinds));

    changeLevel("require 'scripts/buildings'");
    scriptsGroundMap();
    GameMap& loaded = *GameMap::getInstance();
    ASSERT_TRUE(loaded.loadBuildings(level, nullptr, 10));
    loaded.refreshLoadedBuildings(level, nullptr);
    loaded.settleLoadedBuildings(level);
    for (size_t i = 0; i < uids.size(); ++i) {
        std::shared_ptr<Building> building = loaded.findBuilding(uids[i]);
        ASSERT_TRUE(building) << shippedKinds[i].name;
        EXPECT_EQ(building->getLuaClassName(), shippedKinds[i].luaClass);
        made.push_back(building);
    }

    pugi::xml_document second;
    pugi::xml_node again = second.append_child("level");
    loaded.saveBuildings(again);
    EXPECT_EQ(scriptsNodeText(again), scriptsNodeText(level));
}

} // namespace
