// The animal-move tool on a map with pens: how many animals an amount moves, the clicks it
// refuses, a full destination, a source that lost its animals, and a moved animal walking
// into its new pen.
#include "tests/game/actions/ToolTestAccess.h"
#include "tests/game/world/LiveWorldTestSupport.h"

#include <game/actions/ActionAnimalMove.h>
#include <game/actions/ActionManager.h>

#include <tolua++.h>

#include <string>
#include <vector>

using namespace QNL;
using namespace QNL::livetest;

namespace animalmovetests {

// An 8 by 8 pen (room for the pen walk) with a settable animal limit.
class Pen : public LiveTestBuilding {
public:
    using LiveTestBuilding::LiveTestBuilding;
    uint32_t getWidthDefault() const override { return 8; }
    uint32_t getLengthDefault() const override { return 8; }
};

class TestAnimalMove : public ActionAnimalMove {
public:
    using ActionAnimalMove::ActionAnimalMove;
    Building* buildingUnderCursor() const override { return under; }
    Building* under = nullptr;
};

class AnimalMoveTest : public LiveWorldTest, protected tooltest::ToolTestAccess {
protected:
    AnimalMoveTest() {
        runScript("applied = 0 function GameMap:onActionProcess(t) applied = applied + 1 end");
        EventSystem::getInstance()->takeAll();
    }
    ~AnimalMoveTest() override {
        manager().resetAction();
        herd.clear();
        releaseWorld();
    }

    std::shared_ptr<Pen> pen(float x, float y, const AnimalConfig* kind, uint32_t room, size_t animals) {
        auto p = std::make_shared<Pen>();
        p->setPos(D3DXVECTOR2(x, y));
        p->setCellArea(static_cast<int32_t>(x) - 4, static_cast<int32_t>(y) - 4, static_cast<int32_t>(x) + 3,
                       static_cast<int32_t>(y) + 3);
        p->setCurrentState(BUILDING_BUILT);
        p->animalCfg = kind;
        p->maxAnimals = room;
        GameMap::getInstance()->addBuilding(p);
        for (size_t i = 0; i < animals; ++i) {
            herd.push_back(makeAnimal(*kind, x, y));
            herd.back()->setHouse(p.get());
        }
        return p;
    }
    TestAnimalMove& current(const Building& source, int32_t amount) {
        return ToolTestAccess::current<TestAnimalMove>(source.getUID(), amount);
    }
    static void clickOn(TestAnimalMove& tool, Building* target) {
        tool.under = target;
        tool.getController()->completed = true;
    }

    AnimalConfig sheep = makeKind("sheep", "Grazer", false);
    AnimalConfig goat = makeKind("goat", "Grazer", false);
    std::vector<std::shared_ptr<Animal>> herd;
};

TEST_F(AnimalMoveTest, TheAmountDecidesHowManyMoveUntilTheDestinationIsFull) {
    struct Case {
        int32_t amount;
        size_t animals;
        uint32_t room, already;
        uint32_t moved;
    };
    const Case cases[] = {{ActionAnimalMove::One, 4, 10, 0, 1},  {ActionAnimalMove::Half, 3, 10, 0, 2},
                          {ActionAnimalMove::Half, 4, 10, 0, 2}, {ActionAnimalMove::Full, 4, 10, 0, 4},
                          {ActionAnimalMove::Full, 4, 3, 1, 2},  {ActionAnimalMove::Full, 2, 1, 1, 0},
                          {7, 4, 10, 0, 1}};
    for (const Case& c : cases) {
        auto from = pen(10.0f, 10.0f, &sheep, 10, c.animals);
        auto to = pen(30.0f, 10.0f, &sheep, c.room, c.already);
        TestAnimalMove& tool = current(*from, c.amount);
        EXPECT_EQ(tool.type, 11u);
        EXPECT_EQ(tool.help.front().text, "@help_action_animals_move@");
        clickOn(tool, to.get());
        manager().processAction();
        EXPECT_NE(manager().getAction(), &tool) << "the tool ends after a move, also into a full pen";
        EXPECT_EQ(to->getAnimalCount(), c.already + c.moved) << c.amount << " of " << c.animals;
        EXPECT_EQ(from->getAnimalCount(), c.animals - c.moved) << c.amount << " of " << c.animals;
    }
}

TEST_F(AnimalMoveTest, RefusedClicksKeepTheToolWaiting) {
    auto from = pen(10.0f, 10.0f, &sheep, 10, 2);
    auto goats = pen(30.0f, 10.0f, &goat, 10, 0);
    auto unfinished = pen(30.0f, 30.0f, &sheep, 10, 0);
    unfinished->setCurrentState(BUILDING_CONSTRUCTION);
    auto barn = pen(10.0f, 30.0f, nullptr, 10, 0);
    TestAnimalMove& tool = current(*from, ActionAnimalMove::Full);
    for (Building* target : {static_cast<Building*>(nullptr), static_cast<Building*>(goats.get()),
                             static_cast<Building*>(unfinished.get()), static_cast<Building*>(barn.get()),
                             static_cast<Building*>(from.get())}) {
        clickOn(tool, target);
        manager().processAction();
        ASSERT_EQ(manager().getAction(), &tool);
        EXPECT_FALSE(tool.getController()->completed) << "a fresh click is awaited";
        EXPECT_EQ(from->getAnimalCount(), 2u);
    }
    // The source lost its animals: the next click ends the tool without a move.
    for (const auto& animal : herd)
        animal->dropHouse();
    auto other = pen(50.0f, 50.0f, &sheep, 10, 0);
    clickOn(tool, other.get());
    manager().processAction();
    EXPECT_NE(manager().getAction(), &tool);
    EXPECT_EQ(other->getAnimalCount(), 0u);
    // A secondary click ends it too.
    TestAnimalMove& again = current(*other, ActionAnimalMove::One);
    again.getController()->cancelled = true;
    manager().processAction();
    EXPECT_NE(manager().getAction(), &again);
}

TEST_F(AnimalMoveTest, AMovedAnimalWalksIntoItsNewPen) {
    auto from = pen(10.0f, 10.0f, &sheep, 10, 1);
    auto to = pen(40.0f, 40.0f, &sheep, 10, 0);
    std::shared_ptr<Animal> animal = herd.front();
    TestAnimalMove& tool = current(*from, ActionAnimalMove::One);
    clickOn(tool, to.get());
    manager().processAction();
    ASSERT_EQ(animal->getHouse(), to.get());
    animal->planTasks();
    for (int i = 0; i < 400 && animal->getTasksCount() != 0; ++i) {
        runAgentsSlice(100);
        animal->update(100, 100);
        animal->execTasks(100);
    }
    const D3DXVECTOR2 at = animal->getPos();
    EXPECT_NEAR(at.x, 40.0f, 4.5f);
    EXPECT_NEAR(at.y, 40.0f, 4.5f);
}

TEST_F(AnimalMoveTest, ScriptsMakeTheToolWithTheAmountConstants) {
    auto from = pen(10.0f, 10.0f, &sheep, 10, 1);
    runScript("getGame():getActionManager():setAction(ActionAnimalMove:new(" + std::to_string(from->getUID()) +
              ", ANIMAL_MOVE_HALF))");
    Action* tool = manager().getAction();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->getName(), "ActionAnimalMove");
    EXPECT_EQ(static_cast<ActionAnimalMove*>(tool)->moveAmount, ActionAnimalMove::Half);
}

} // namespace animalmovetests
