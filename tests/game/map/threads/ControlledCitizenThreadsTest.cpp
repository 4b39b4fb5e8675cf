// The player takes and gives back first-person control of a citizen on the main thread while
// the step's map tasks, on a worker, ask of every citizen whether it is at hand (run under TSan).
#include "tests/game/world/LiveWorldTestSupport.h"

#include <game/world/Game.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace QNL;
using namespace QNL::livetest;

namespace {

class ControlledCitizenThreadsTest : public LiveWorldTest {
protected:
    ControlledCitizenThreadsTest() { runScript("function GameMap:initFirstPersonWindow(...) end"); }
    ~ControlledCitizenThreadsTest() override {
        Game::instance().resetWorkerControlled();
        releaseWorld();
    }
};

TEST_F(ControlledCitizenThreadsTest, theStepAsksWhileThePlayerTakesAndGivesBackControl) {
    const std::shared_ptr<Human> steered = makeCitizen(nullptr, 10.0f, 10.0f);
    const std::shared_ptr<Human> other = makeCitizen(nullptr, 12.0f, 10.0f);
    GameMap::getInstance()->insertHuman(steered);
    GameMap::getInstance()->insertHuman(other);
    Game& game = Game::instance();
    std::atomic<bool> done{false};
    std::atomic<int> asked{0}, otherTaken{0}, steeredSeen{0};
    std::thread step([&] {
        while (!done) {
            otherTaken += isLiveObjectAvailable(other.get(), true) ? 0 : 1;
            steeredSeen += game.getWorkerControlled() == steered.get() ? 1 : 0;
            steeredSeen += steered->isUserControl() ? 1 : 0;
            ++asked;
        }
    });
    // The rounds run while the step asks.
    while (asked.load() == 0)
        std::this_thread::yield();
    for (int round = 0; round < 200; ++round) {
        game.setWorkerControlled(steered.get());
        game.resetWorkerControlled();
    }
    game.setWorkerControlled(steered.get());
    done = true;
    step.join();
    EXPECT_EQ(otherTaken.load(), 0) << "the citizen nobody steers was taken for the steered one";
    EXPECT_EQ(game.getWorkerControlled(), steered.get());
    EXPECT_TRUE(steered->isUserControl());
    EXPECT_FALSE(isLiveObjectAvailable(steered.get(), true));
    EXPECT_TRUE(isLiveObjectAvailable(other.get(), true));
}

} // namespace
