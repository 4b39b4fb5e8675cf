// The task factory: every primitive and storage task comes back from its save node as it was
// saved, older saves' keys are read, defaults fill missing keys, and a node that makes no
// task is dropped with its log line while the rest of the queue loads.
#include "tests/game/world/LiveWorldTestSupport.h"
#include "tests/support/LogMessages.h"

#include <game/citizens/AiTaskQueue.h>
#include <game/citizens/TaskAttachModel.h>
#include <game/citizens/TaskBuildResourceReservation.h>
#include <game/citizens/TaskCallEvent.h>
#include <game/citizens/TaskDepositInventory.h>
#include <game/citizens/TaskDoWork.h>
#include <game/citizens/TaskFactory.h>
#include <game/citizens/TaskPlayAnimation.h>
#include <game/citizens/TaskPlayAnimationOnce.h>
#include <game/citizens/TaskResetHint.h>
#include <game/citizens/TaskRetrieveFromStorage.h>
#include <game/citizens/TaskSetHint.h>
#include <game/citizens/TaskStand.h>
#include <game/citizens/TaskWait.h>
#include <game/citizens/TaskWalkTo.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace QNL;
using namespace QNL::livetest;

namespace {

std::string factoryNodeText(const pugi::xml_node& node) {
    std::ostringstream out;
    node.print(out, "", pugi::format_raw);
    return out.str();
}

std::string factorySaved(const AiTask& task) {
    pugi::xml_document doc;
    pugi::xml_node node = doc.append_child("t0");
    task.save(node);
    return factoryNodeText(node);
}

class TaskFactoryTest : public LiveWorldTest {};

TEST_F(TaskFactoryTest, everyPrimitiveAndStorageTaskComesBackAsSaved) {
    std::shared_ptr<Human> citizen = makeCitizen(nullptr, 10.0f, 12.0f);
    citizen->initSkeleton("beast");
    auto house = makeHouse(12.0f, 12.0f);
    LiveObject* o = citizen.get();
    const ObjectUID u = house->getUID();
    const std::string coal = GameConfig::getInstance()->resourceCfgs->begin()->first;
    const std::string stone = std::next(GameConfig::getInstance()->resourceCfgs->begin())->first;
    const std::vector<std::function<AiTask*()>> makers = {
        [&] { return new TaskWait(o, 1500); },
        [&] { return new TaskStand(o, 2500); },
        [&] { return new TaskSetHint(o, "@hint_eat@"); },
        [&] { return new TaskResetHint(o); },
        [&] { return new TaskWalkTo(o, D3DXVECTOR3(12.5f, 3.0f, -7.25f), "walk", 0.75f, 4.5f); },
        [&] { return new TaskWalkTo(o, D3DXVECTOR3(1.0f / 3.0f, 0.0f, 2.0f), "", 0.5f, 1.0f); },
        [&] { return new TaskDoWork(o, 4000, "beat", "sounds/saw.wav"); },
        [&] { return new TaskCallEvent(o, u, "ring", -3, 7); },
        [&] { return new TaskAttachModel(o, "axe"); },
        [&] { return new TaskPlayAnimation(o, "idle", false); },
        [&] { return new TaskPlayAnimationOnce(o, "eat", "sounds/eat.wav"); },
        [&] { return new TaskDepositInventory(o, u, {{coal, 0}, {stone, 5}}); },
        [&] { return new TaskRetrieveFromStorage(o, u, {{coal, 2}}); },
        [&] { return new TaskBuildResourceReservation(o, u, stone, 4); },
        [&] { return new TaskBuildResourceReservation(o, u, stone, -4); },
    };
    for (const auto& make : makers) {
        std::shared_ptr<AiTask> original(make());
        // Stepped once, so the common keys are not all at their start values.
        original->execute(40);
        const std::string saved = factorySaved(*original);
        SCOPED_TRACE(saved);
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(saved.c_str()));
        std::shared_ptr<AiTask> loaded = loadAiTask(doc.first_child(), o, 10);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(factorySaved(*loaded), saved);
        EXPECT_EQ(loaded->getDescription(), original->getDescription());
    }
}

TEST_F(TaskFactoryTest, olderSavesKeepTheNameAndTheAnimationUnderTheirOldKeys) {
    std::shared_ptr<Human> citizen = makeCitizen(nullptr, 10.0f, 12.0f);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string("<t0 task_name='TaskDoWork' animation_name='beat' time='300'/>"));
    std::shared_ptr<AiTask> loaded = loadAiTask(doc.first_child(), citizen.get(), 7);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(static_cast<TaskDoWork*>(loaded.get())->getAnimation(), "beat");
    EXPECT_EQ(static_cast<TaskDoWork*>(loaded.get())->getRemaining(), 300u);

    // Read as a newer save, the node has no name.
    EXPECT_EQ(loadAiTask(doc.first_child(), citizen.get(), 8), nullptr);
    EXPECT_TRUE(testsupport::logHas("ERROR! cant load task "));
}

TEST_F(TaskFactoryTest, missingKeysTakeTheirDefaults) {
    std::shared_ptr<Human> citizen = makeCitizen(nullptr, 10.0f, 12.0f);
    const struct {
        const char* node;
        const char* saved;
    } cases[] = {
        {"<t0 name='TaskPlayAnimation' anim='idle'/>",
         "<t0 name=\"TaskPlayAnimation\" tt=\"0\" sct=\"0\" anim=\"idle\" fromStart=\"true\"/>"},
        {"<t0 name='TaskWalkTo'/>",
         "<t0 name=\"TaskWalkTo\" tt=\"0\" sct=\"0\" to_x=\"0\" to_y=\"0\" to_z=\"0\" max=\"1\" r=\"0.5\"/>"},
        {"<t0 name='TaskWait'/>", "<t0 name=\"TaskWait\" tt=\"0\" sct=\"0\" time=\"0\"/>"},
        {"<t0 name='TaskCallEvent'/>",
         "<t0 name=\"TaskCallEvent\" tt=\"0\" sct=\"0\" u=\"0\" s=\"\" p1=\"0\" p2=\"0\"/>"},
    };
    for (const auto& c : cases) {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(c.node));
        std::shared_ptr<AiTask> loaded = loadAiTask(doc.first_child(), citizen.get(), 10);
        ASSERT_NE(loaded, nullptr) << c.node;
        EXPECT_EQ(factorySaved(*loaded), c.saved);
    }
}

TEST_F(TaskFactoryTest, aLoadedDepositKeepsTheLastAmountOfANameAndReservesAgain) {
    std::shared_ptr<Human> citizen = makeCitizen(nullptr, 10.0f, 12.0f);
    auto house = makeHouse(12.0f, 12.0f);
    const std::string text = "<t0 name='TaskDepositInventory' u='" + std::to_string(house->getUID()) +
                             "'><resources><r n='stone' c='2'/><r n='stone' c='7'/></resources></t0>";
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(text.c_str()));
    std::shared_ptr<AiTask> loaded = loadAiTask(doc.first_child(), citizen.get(), 10);
    ASSERT_NE(loaded, nullptr);
    const ResourceList expected{{"stone", 7}};
    EXPECT_EQ(static_cast<TaskDepositInventory*>(loaded.get())->getResources(), expected);
    EXPECT_EQ(house->getPutReservation("stone"), 7);
    loaded.reset();
    EXPECT_EQ(house->getPutReservation("stone"), 0);

    // An amount beyond the reservation's range reserves its largest amount, and gives it back.
    const std::string huge = "<t0 name='TaskDepositInventory' u='" + std::to_string(house->getUID()) +
                             "'><resources><r n='stone' c='4294967295'/></resources></t0>";
    ASSERT_TRUE(doc.load_string(huge.c_str()));
    loaded = loadAiTask(doc.first_child(), citizen.get(), 10);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(house->getPutReservation("stone"), std::numeric_limits<int32_t>::max());
    loaded.reset();
    EXPECT_EQ(house->getPutReservation("stone"), 0);
}

TEST_F(TaskFactoryTest, aNodeThatMakesNoTaskIsDroppedAndTheRestOfTheQueueLoads) {
    runScript("noteInit = nil "
              "local note = regMeta('NoteTask', TaskScript) "
              "note.onInit = function(self) noteInit = self.count end "
              "note.update = function(self, ms) return 0 end "
              "note.onDestroy = function(self) end");
    std::shared_ptr<Human> citizen = makeCitizen(nullptr, 10.0f, 12.0f);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string("<a><l_o><tsks>"
                                "<t0 name='TaskWait' time='100'/>"
                                "<t1 name='TaskPlayAnimation'/>"
                                "<t2 name='TaskUnheardOf'/>"
                                "<t3 name='TaskPlayAnimationOnce' anim=''/>"
                                "<t4 name='TaskSetHint' hint='@hint_eat@'/>"
                                // A class of a removed mod, a node without a class.
                                "<t5 name='TaskScript' sn='GoneTask'/>"
                                "<t6 name='TaskScript'/>"
                                // Fields named as methods would hide them.
                                "<t7 name='TaskScript' sn='NoteTask'><v n='onInit' t='1' d='3'/>"
                                "<v n='update' t='2' d='x'/><v n='getOwner' t='1' d='1'/>"
                                "<v n='count' t='1' d='2'/></t7>"
                                "</tsks></l_o></a>"));
    ASSERT_TRUE(citizen->LiveObject::load(doc.child("a"), 10));
    EXPECT_EQ(citizen->getTasksDescription(),
              "tasks:\n\tTaskWait\n\tTaskSetHint (@hint_eat@)\n\tTaskScript (NoteTask)");
    EXPECT_TRUE(testsupport::logHasFrom("ERROR! cant load task TaskPlayAnimation", "AiTasks"));
    EXPECT_TRUE(testsupport::logHasFrom("ERROR! cant load task TaskUnheardOf", "AiTasks"));
    EXPECT_TRUE(testsupport::logHasFrom("ERROR! cant load task TaskPlayAnimationOnce", "AiTasks"));
    EXPECT_TRUE(testsupport::logHasFrom("ERROR! cant load task TaskScript", "AiTasks"));
    runScript("assert(noteInit == 2)");
    // The loaded task's methods are its class's.
    citizen->execCurrTask(100);
    citizen->execCurrTask(10);
    EXPECT_EQ(citizen->getTasksDescription(), "tasks:\n\tTaskScript (NoteTask)");
}

TEST_F(TaskFactoryTest, anOldTaskCreateResourceIsDroppedWithItsLine) {
    std::shared_ptr<Human> citizen = makeCitizen(nullptr, 10.0f, 12.0f);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string("<t0 name='TaskCreateResource' res_type='stone'/>"));
    EXPECT_EQ(loadAiTask(doc.first_child(), citizen.get(), 10), nullptr);
    EXPECT_TRUE(testsupport::logHasFrom("ERROR! cant load old version task TaskCreateResource", "AiTasks"));
}

TEST_F(TaskFactoryTest, aSavedQueueLoadsUpToTheQueuesLimit) {
    std::shared_ptr<Human> citizen = makeCitizen(nullptr, 10.0f, 12.0f);
    std::string text = "<a><l_o><tsks>";
    for (uint32_t i = 0; i <= AiTaskQueue::slots; ++i)
        text += "<t" + std::to_string(i) + " name='TaskWait' time='100'/>";
    text += "</tsks></l_o></a>";
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(text.c_str()));
    ASSERT_TRUE(citizen->LiveObject::load(doc.child("a"), 10));
    EXPECT_EQ(citizen->getTasksCount(), AiTaskQueue::slots - 1);
    EXPECT_TRUE(testsupport::logContains("too many tasks, task t39 [TaskWait]"));
    EXPECT_TRUE(testsupport::logContains("too many tasks, task t40 [TaskWait]"));
}

} // namespace
