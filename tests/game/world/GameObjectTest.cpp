// Game object: the time in state, the two update hooks, the state-entry hook and "gO".
#include "WorldTestSupport.h"

#include <game/world/GameObject.h>

#include <gtest/gtest.h>

#include <vector>

using namespace QNL;

namespace {

class GameObjectUnderTest : public GameObject {
public:
    GameObjectUnderTest() : GameObject(0, "") {}
    void doGameUpdate(uint64_t step) override { gameSteps.push_back(step); }
    void doUpdate(uint64_t step) override { steps.push_back(step); }
    void onStateEnter(StateNotification n) override { entered.push_back(*n.state); }
    std::vector<uint64_t> gameSteps, steps;
    std::vector<unsigned> entered;
};

TEST(GameObject, updateStepsDriveTheirOwnHooks) {
    GameObjectUnderTest o;
    o.update(0, 0);
    EXPECT_TRUE(o.gameSteps.empty());
    EXPECT_TRUE(o.steps.empty());
    o.update(0, 16);
    EXPECT_EQ(o.steps, (std::vector<uint64_t>{16}));
    EXPECT_EQ(o.getTimeInState(), 0u);
    o.update(500, 0);
    o.update(250, 16);
    EXPECT_EQ(o.gameSteps, (std::vector<uint64_t>{500, 250}));
    EXPECT_EQ(o.getTimeInState(), 750u);
}

TEST(GameObject, enteringAStateRestartsItsTime) {
    GameObjectUnderTest o;
    int stateHandlerRuns = 0;
    o.enterHandlers[2].functions.push_back([&stateHandlerRuns](GameObject::StateNotification) { ++stateHandlerRuns; });
    o.addTransition(0, 7, 2);
    o.update(300, 0);
    EXPECT_TRUE(o.signal(7));
    EXPECT_EQ(o.getState(), 2u);
    EXPECT_EQ(o.getTimeInState(), 0u);
    EXPECT_EQ(o.entered, (std::vector<unsigned>{2}));
    EXPECT_EQ(stateHandlerRuns, 1);
    pugi::xml_document document;
    pugi::xml_node node = document.append_child("b");
    o.save(node);
    EXPECT_NE(worldtest::toText(node).find("st=\"0\" s=\"2\""), std::string::npos);
}

TEST(GameObject, loadSetsStateAndTimeWithoutRunningHandlers) {
    struct Case {
        const char* node;
        unsigned state;
        uint64_t time;
        float x;
        ObjectUID uid;
    };
    const Case cases[] = {
        {R"(<b><gO x="1.5" y="2" u="44" st="1500" s="3"/></b>)", 3, 1500, 1.5f, 44},
        {R"(<b><gO x="1" u="45" st="7"/></b>)", 0, 7, 1.0f, 45},
        {R"(<b><gO u="46" st="x" s="1"/></b>)", 1, 0, 0.0f, 46},
        {R"(<b/>)", 0, 0, 0.0f, 0},
    };
    for (const Case& c : cases) {
        GameObjectUnderTest o;
        pugi::xml_document document;
        o.load(worldtest::parseNode(document, c.node));
        EXPECT_EQ(o.getState(), c.state) << c.node;
        EXPECT_EQ(o.getTimeInState(), c.time) << c.node;
        EXPECT_EQ(o.getPos().x, c.x) << c.node;
        EXPECT_EQ(o.getUID(), c.uid) << c.node;
        EXPECT_TRUE(o.entered.empty());
    }
}

} // namespace
