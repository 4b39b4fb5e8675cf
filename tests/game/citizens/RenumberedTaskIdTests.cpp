// The ids that loaded tasks keep for other objects, once the end of the load renumbered the
// objects that shared a saved id.
#include "tests/game/world/LiveWorldTestSupport.h"

#include <game/citizens/TaskAddResourceToBuilding.h>
#include <game/citizens/TaskApplyVisitor.h>
#include <game/citizens/TaskBindDonkey.h>
#include <game/citizens/TaskBuildResourceReservation.h>
#include <game/citizens/TaskCallEvent.h>
#include <game/citizens/TaskConstructBuilding.h>
#include <game/citizens/TaskDepositInventory.h>
#include <game/citizens/TaskEnter.h>
#include <game/citizens/TaskHeating.h>
#include <game/citizens/TaskKill.h>
#include <game/citizens/TaskMineResource.h>
#include <game/citizens/TaskRemoveResourceFromBuilding.h>
#include <game/citizens/TaskRepairBuilding.h>
#include <game/citizens/TaskReserveLiveObject.h>
#include <game/citizens/TaskReservePlantCell.h>
#include <game/citizens/TaskRetrieveFromStorage.h>
#include <game/citizens/TaskWalkToLiveObject.h>
#include <game/world/BaseObject.h>

#include <pugixml.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace QNL;
using namespace QNL::livetest;

namespace {

// A level being loaded in which 7 is the saved id of the prey and of a house, 8 of two houses
// and 9 of two animals; the hunter's tasks are made while the load collects the ids.
class RenumberedTaskIdTest : public LiveWorldTest {
protected:
    AnimalConfig grazer = makeKind("grazer", "Grazer", false);
    std::shared_ptr<Human> hunter;
    std::shared_ptr<Animal> prey;
    std::shared_ptr<LiveTestBuilding> house;

    RenumberedTaskIdTest() {
        GameMap& map = *GameMap::getInstance();
        setMasterUid(1000);
        beginUidRegistration();
        hunter = makeCitizen(nullptr, 10.0f, 10.0f);
        map.insertHuman(hunter);
        house = withSavedId(makeHouse(12.0f, 12.0f), 7);
        for (const float x : {14.0f, 16.0f})
            withSavedId(makeHouse(x, 12.0f), 8);
        prey = withSavedId(makeAnimal(grazer, 20.0f, 10.0f), 7);
        map.insertAnimal(prey);
        for (const float x : {22.0f, 24.0f})
            map.insertAnimal(withSavedId(makeAnimal(grazer, x, 10.0f), 9));
    }

    // The object with the id it had in the save.
    template <class T> static std::shared_ptr<T> withSavedId(std::shared_ptr<T> object, ObjectUID uid) {
        pugi::xml_document document;
        pugi::xml_node node = document.append_child("o");
        node.append_attribute("x") = object->getPos().x;
        node.append_attribute("y") = object->getPos().y;
        node.append_attribute("u") = uid;
        object->BaseObject::load(node);
        return object;
    }

    static ObjectUID savedId(const AiTask& task, const char* key) {
        pugi::xml_document document;
        pugi::xml_node node = document.append_child("t0");
        task.save(node);
        return node.attribute(key).as_uint();
    }

    std::string droppedLine(const char* task, const char* key, ObjectUID uid) const {
        return "Error! " + std::string(task) + ".load: renumbered id not told apart [" + key + "=" +
               std::to_string(uid) + "] in a task of object " + std::to_string(hunter->getUID());
    }
};

struct TaskCase {
    const char* key;
    // Whether the kept id names a living object (else a building or a storage).
    bool living;
    std::function<AiTask*(Human*, ObjectUID)> make;
};

} // namespace

// A task follows the one object of its kind that had its target's id: the released prey is
// free again, and the attack, the walk and the riding animal aim at it; with two of its kind
// the id is dropped with a line.
TEST_F(RenumberedTaskIdTest, aLivingTargetFollowsTheOneLivingObjectThatHadItsId) {
    auto unreserve = std::make_shared<TaskReserveLiveObject>(hunter.get(), 7, false);
    auto unbind = std::make_shared<TaskBindDonkey>(hunter.get(), 7, false);
    auto reserve = std::make_shared<TaskReserveLiveObject>(hunter.get(), 7, true);
    const bool reservedAtLoad = prey->isReserved();
    const std::vector<TaskCase> cases = {
        {"u", true, [](Human* h, ObjectUID id) { return new TaskReserveLiveObject(h, id, false); }},
        {"tu", true, [](Human* h, ObjectUID id) { return new TaskKill(h, id, 0, 5, 0); }},
        {"bu", false, [](Human* h, ObjectUID id) { return new TaskKill(h, 0, 0, 5, id); }},
        {"u", true, [](Human* h, ObjectUID id) { return new TaskWalkToLiveObject(h, "", id, true); }},
        {"u", true, [](Human* h, ObjectUID id) { return new TaskBindDonkey(h, id, false); }},
    };
    std::vector<std::shared_ptr<AiTask>> followed, dropped;
    for (const TaskCase& c : cases) {
        followed.emplace_back(c.make(hunter.get(), 7));
        dropped.emplace_back(c.make(hunter.get(), c.living ? 9 : 8));
    }
    GameMap::getInstance()->endLoadedUidDuplicates();
    ASSERT_TRUE(reservedAtLoad);
    ASSERT_NE(prey->getUID(), 7u);
    EXPECT_EQ(reserve->getTargetUid(), prey->getUID());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(followed[i]->getTypeName() + " " + cases[i].key);
        EXPECT_EQ(savedId(*followed[i], cases[i].key), cases[i].living ? prey->getUID() : house->getUID());
        EXPECT_EQ(savedId(*dropped[i], cases[i].key), 0u);
        EXPECT_TRUE(testsupport::logContains(
            droppedLine(dropped[i]->getTypeName().c_str(), cases[i].key, cases[i].living ? 9 : 8)));
    }
    // The reservation made at load is released by the releasing task, and by the riding
    // animal's task.
    unreserve.reset();
    EXPECT_FALSE(prey->isReserved());
    prey->reserve();
    unbind.reset();
    EXPECT_FALSE(prey->isReserved());
}

// The building and storage tasks follow the one building that had their id, a living object
// being none; with two buildings the id is dropped with a line.
TEST_F(RenumberedTaskIdTest, aBuildingIdFollowsTheOneBuildingThatHadIt) {
    const std::string wood = GameConfig::getInstance()->resourceCfgs->begin()->first;
    const std::vector<TaskCase> cases = {
        {"u", false, [](Human* h, ObjectUID id) { return new TaskApplyVisitor(h, id, false); }},
        {"u", false, [](Human* h, ObjectUID id) { return new TaskEnter(h, id); }},
        {"u", false, [](Human* h, ObjectUID id) { return new TaskHeating(h, id); }},
        {"u", false, [](Human* h, ObjectUID id) { return new TaskCallEvent(h, id, "ev", 1, 2); }},
        {"u", false, [](Human* h, ObjectUID id) { return new TaskReservePlantCell(h, id, 0, true); }},
        {"u", false, [&](Human* h, ObjectUID id) { return new TaskDepositInventory(h, id, {{wood, 2}}); }},
        {"u", false, [&](Human* h, ObjectUID id) { return new TaskRetrieveFromStorage(h, id, {{wood, 2}}); }},
        {"u", false, [&](Human* h, ObjectUID id) { return new TaskBuildResourceReservation(h, id, wood, -2); }},
        {"b", false, [](Human* h, ObjectUID id) { return new TaskMineResource(h, 0, id); }},
        {"u", false, [&](Human* h, ObjectUID id) { return new TaskAddResourceToBuilding(h, id, wood, 2); }},
        {"u", false, [&](Human* h, ObjectUID id) { return new TaskRemoveResourceFromBuilding(h, id, wood, 2); }},
        {"u", false, [](Human* h, ObjectUID id) { return new TaskConstructBuilding(h, id, 5); }},
        {"u", false, [](Human* h, ObjectUID id) { return new TaskRepairBuilding(h, id, 5); }},
    };
    std::vector<std::shared_ptr<AiTask>> followed, dropped;
    for (const TaskCase& c : cases) {
        followed.emplace_back(c.make(hunter.get(), 7));
        dropped.emplace_back(c.make(hunter.get(), 8));
    }
    // What the releasing build reservation takes back, reserved before the save.
    house->appendPutReservation(wood, 2);
    GameMap::getInstance()->endLoadedUidDuplicates();
    ASSERT_NE(house->getUID(), 7u);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(followed[i]->getTypeName());
        EXPECT_EQ(savedId(*followed[i], cases[i].key), house->getUID());
        EXPECT_EQ(savedId(*dropped[i], cases[i].key), 0u);
        EXPECT_TRUE(testsupport::logContains(droppedLine(dropped[i]->getTypeName().c_str(), cases[i].key, 8)));
    }
    // The reservations taken at load are given back to the house.
    followed.clear();
    EXPECT_EQ(house->getPutReservation(wood), 0);
    EXPECT_EQ(house->getPickReservation(wood), 0);
}
