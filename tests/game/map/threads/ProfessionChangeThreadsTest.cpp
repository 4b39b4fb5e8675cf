// A script thread changes professions while the slice's profession job reads the citizens'
// work roles on another thread: the roles are read and written without a race, and every
// change is complete when the writer is done.
#include "tests/game/world/LiveWorldTestSupport.h"

#include <atomic>
#include <thread>

using namespace QNL;
using namespace QNL::livetest;

namespace {

class ProfessionChangeThreadsTest : public LiveWorldTest {};

TEST_F(ProfessionChangeThreadsTest, aScriptThreadChangesRolesWhileTheProfessionJobReadsThem) {
    GameMap* map = GameMap::getInstance();
    std::vector<std::shared_ptr<Human>> citizens;
    for (int i = 0; i < 40; ++i) {
        citizens.push_back(makeCitizen(nullptr, 4.0f + static_cast<float>(i), 10.0f));
        map->insertHuman(citizens.back());
    }
    std::atomic<bool> done{false};
    std::thread script([&] {
        for (int round = 0; round < 200; ++round) {
            map->changeProfession("hunter", 30, nullptr);
            map->changeProfession("hunter", round % 2 ? 0 : 10, nullptr);
        }
        done = true;
    });
    int passes = 0;
    while (!done.load() || passes == 0) {
        map->findProfessionBldTask.start();
        for (const std::shared_ptr<Human>& citizen : citizens)
            (void)citizen->getProfessionKey();
        map->findProfessionBldTask.reset();
        ++passes;
    }
    script.join();
    int hunters = 0;
    for (const std::shared_ptr<Human>& citizen : citizens)
        hunters += citizen->getWorkRole() == "hunter" ? 1 : 0;
    EXPECT_EQ(hunters, 0) << "the last change leaves no hunter";
    EXPECT_GT(passes, 0);
}

} // namespace
