// The first-person tree-planting tool on a map with resource sources and a steered citizen:
// the kind chosen and changed by the wheel, the preview tree that sinks where no tree may
// grow, planting through the ability, the places it refuses, and the button that ends it.
#include "tests/game/actions/ToolTestAccess.h"
#include "tests/game/map/ResourceMapTestSupport.h"

#include <game/actions/ActionCitizenTreePlanting.h>
#include <game/actions/ActionManager.h>
#include <game/app/Brackenmoor.h>
#include <game/config/GameParams.h>
#include <game/world/Ability.h>

#include <string>
#include <vector>

using namespace QNL;
using namespace QNL::restest;

namespace treeplantingtests {

class TestTreeTool : public ActionCitizenTreePlanting {
public:
    using ActionCitizenTreePlanting::ActionCitizenTreePlanting;
    bool viewCentrePoint(D3DXVECTOR3& out) const override {
        out = D3DXVECTOR3(aim.x, 2.0f, aim.y);
        return overLand;
    }
    D3DXVECTOR2 aim{22.5f, 20.5f};
    bool overLand = true;
};

class TreePlantingTest : public ResourceMapTest, protected tooltest::ToolTestAccess {
protected:
    using ResourceMapTest::map;

    TreePlantingTest() : savedParams(GameConfig::getInstance()->params) {
        GameConfig* config = GameConfig::getInstance();
        savedGen = config->resGenCfgs;
        savedMode = Game::instance().gameMode;
        for (const char* name : {"bush", "tree", "rock", "tree2"}) {
            ResourceSourceGenerationConfig entry;
            entry.name = name;
            generation.push_back(entry);
        }
        kind("tree2", RES_CLASS_LOGS, RES_SOURCE_DESTROY_FALL_SIDE, false, 2.0f);
        for (const char* name : {"tree", "tree2"})
            testsupport::writeFile(std::string("models/") + name + "1.prefab",
                                   std::string("<model res=\"models/") + name + ".msh\"/>");
        config->resGenCfgs = &generation;
        for (const auto& p : {std::make_pair("actionPlantingRadius", 10.0f), std::make_pair("actionPlantingHeightMin", 0.5f),
                              std::make_pair("actionPlantingHeightMax", 20.0f), std::make_pair("actionPlantingHTiltMin", 0.0f),
                              std::make_pair("actionPlantingTiltMax", 90.0f)})
            EXPECT_TRUE(testsupport::setGameParamByName(config->params, p.first, p.second)) << p.first;
        std::vector<float>& heights = map().getHeightMap().getHeights();
        std::fill(heights.begin(), heights.end(), 2.0f);
        runScript("planted = 0 function GameMap:onActionProcess(t) planted = planted + 1 end "
                  "function GameMap:initFirstPersonWindow(...) end");
        citizen = makeCitizen(nullptr, 20.0f, 20.0f);
        map().insertHuman(citizen);
        Game::instance().setWorkerControlled(citizen.get());
        Game::instance().gameMode = GAME_MODE_CITIZEN;
        EventSystem::getInstance()->takeAll();
    }
    ~TreePlantingTest() override {
        manager().resetAction();
        Game::instance().gameMode = savedMode;
        releaseWorld();
        GameConfig* config = GameConfig::getInstance();
        config->resGenCfgs = savedGen;
        config->params = savedParams;
        EventSystem::getInstance()->takeAll();
    }


    TestTreeTool& current(Ability* with) {
        return ToolTestAccess::current<TestTreeTool>(with);
    }
    static void click(TestTreeTool& tool, bool left) {
        auto& c = static_cast<ActionControllerAnyClick&>(*tool.getController());
        const int leftButton = mouseRightHanded ? 0 : 1;
        c.button = left ? leftButton : 1 - leftButton;
        c.completed = true;
    }
    // The sources on the map once the frame's grid step took in the new ones.
    size_t trees() {
        map().addNewResourceSourcesToGrid(false);
        map().clearNewResourceSources();
        return map().bigResourceGrid->getResourceCount();
    }

    GameParams savedParams;
    ResGenCfgs generation;
    ResGenCfgs* savedGen = nullptr;
    int32_t savedMode = 0;
    std::shared_ptr<Human> citizen;
    Ability ability{"plant", "", 60000, 0.0f};
};

TEST_F(TreePlantingTest, AClickPlantsTheChosenTreeInFirstPersonMode) {
    TestTreeTool& tool = current(&ability);
    EXPECT_EQ(tool.type, 16u);
    EXPECT_TRUE(tool.isDefaultTool());
    EXPECT_EQ(tool.treeName, "tree") << "the first tree kind, past the bush";
    EXPECT_TRUE(tool.preview.isValid());
    ASSERT_EQ(tool.help.size(), 3u);
    EXPECT_EQ(tool.help[1].text, "@help_action_tree_change@");

    tool.update(16);
    EXPECT_FLOAT_EQ(tool.preview.getWorldMatrix()._42, 2.0f) << "the preview stands where a tree may grow";
    const size_t before = trees();
    click(tool, true);
    manager().processAction();
    ASSERT_EQ(trees(), before + 1);
    EXPECT_EQ(manager().getAction(), &tool) << "the tool stays for the next tree";
    EXPECT_FALSE(tool.getController()->completed);
    bool announced = false;
    for (const GameEvent& event : EventSystem::getInstance()->takeAll())
        announced = announced || (event.id == 18 && event.text == "plant");
    EXPECT_TRUE(announced) << "the ability was used";

    // The ability is cooling down now: the next click plants nothing.
    tool.aim = D3DXVECTOR2(26.5f, 20.5f);
    click(tool, true);
    EXPECT_FALSE(tool.process());
    EXPECT_EQ(trees(), before + 1);
}

TEST_F(TreePlantingTest, PlacesOutOfReachCrowdedWetOrTakenAreRefused) {
    TestTreeTool& tool = current(&ability);
    place("tree", 10.0f, 30.0f);
    testsupport::setNavigationCellTypes(35, 35, 35, 35, 16);
    std::vector<float>& heights = map().getHeightMap().getHeights();
    const uint32_t side = map().getLandSize();
    for (uint32_t y = 5; y <= 9; ++y)
        for (uint32_t x = 5; x <= 9; ++x)
            heights[y * side + x] = -1.0f;
    struct Case {
        const char* what;
        D3DXVECTOR2 at;
        bool inRange, plantable;
    };
    const Case cases[] = {{"open land", {24.0f, 24.0f}, true, true},
                          {"at the range", {30.0f, 20.0f}, true, true},
                          {"beyond the range", {30.1f, 20.0f}, false, true},
                          {"2.5 from a tree", {12.5f, 30.0f}, false, true},
                          {"2.49 from a tree", {12.49f, 30.0f}, false, false},
                          {"next to a building cell", {36.5f, 35.5f}, false, false},
                          {"in the water", {7.5f, 7.5f}, false, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(tool.isInRange(c.at), c.inRange) << c.what;
        EXPECT_EQ(tool.canPlantAt(c.at), c.plantable) << c.what;
    }
    tool.aim = D3DXVECTOR2(12.49f, 30.0f);
    tool.update(16);
    EXPECT_FLOAT_EQ(tool.preview.getWorldMatrix()._42, -1000.0f) << "the preview sinks out of sight";
    const size_t before = trees();
    click(tool, true);
    EXPECT_FALSE(tool.process());
    tool.overLand = false;
    click(tool, true);
    EXPECT_FALSE(tool.process()) << "no ground under the view's centre";
    EXPECT_EQ(trees(), before);
}

TEST_F(TreePlantingTest, TheWheelCyclesTheTreeKindsAndTheOtherButtonEndsTheTool) {
    TestTreeTool& tool = current(&ability);
    const struct {
        int wheel;
        const char* tree;
    } steps[] = {{120, "tree2"}, {120, "tree"}, {-120, "tree2"}, {-120, "tree"}};
    for (const auto& s : steps) {
        tool.onWheel(s.wheel);
        EXPECT_EQ(tool.treeName, s.tree) << s.wheel;
        EXPECT_TRUE(tool.preview.isValid());
    }
    click(tool, false);
    manager().processAction();
    EXPECT_NE(manager().getAction(), &tool);

    // Without any tree kind: nothing chosen, two help lines, no planting.
    generation.erase(generation.begin() + 3);
    generation.erase(generation.begin() + 1);
    TestTreeTool& bare = current(&ability);
    EXPECT_TRUE(bare.treeName.empty());
    EXPECT_FALSE(bare.preview.isValid());
    EXPECT_EQ(bare.help.size(), 2u);
    click(bare, true);
    EXPECT_FALSE(bare.process());
    // Without an ability or a steered citizen nothing is planted either.
    generation.push_back(ResourceSourceGenerationConfig());
    generation.back().name = "tree";
    TestTreeTool& unable = current(nullptr);
    click(unable, true);
    EXPECT_FALSE(unable.process());
}

} // namespace treeplantingtests
