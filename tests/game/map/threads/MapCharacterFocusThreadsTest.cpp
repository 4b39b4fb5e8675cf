// The frame's focus test copies each creature's character while the step, on another thread,
// gives the creature a new skeleton (and so a new character).
#include "tests/game/world/LiveWorldTestSupport.h"

#include <game/map/Hit.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace QNL;
using namespace QNL::livetest;

namespace {

class MapCharacterFocusThreadsTest : public LiveWorldTest {
protected:
    GameMap& map() { return *GameMap::getInstance(); }

    AnimalConfig deerKind = makeKind("deer", "WildAnimal", true);
};

TEST_F(MapCharacterFocusThreadsTest, theFocusTestCopiesTheCharacterWhileTheStepReplacesIt) {
    // A new character stands unposed at the origin, where the segment passes.
    const std::shared_ptr<Animal> deer = makeAnimal(deerKind, 0.0f, 0.0f, 5, true);
    map().insertAnimal(deer);
    std::atomic<bool> stepping{true};
    std::atomic<int> walks{0};
    int deerHits = 0;
    std::thread focus([&] {
        const D3DXVECTOR3 origin(-5, 0, 0), end(5, 0, 0);
        while (stepping) {
            Hit hit;
            ++walks;
            if (map().hitTestLiveObjects(origin, end, hit, 0xFF) && hit.getLiveObject() == deer.get())
                ++deerHits;
        }
    });
    while (walks == 0)
        std::this_thread::yield();
    const std::weak_ptr<SkeletalCharacter> first = deer->getCharacter();
    for (int round = 0; round < 200; ++round) {
        map().queueSkeletonChange(deer.get(), "beast");
        map().realChangeSkeletons();
    }
    stepping = false;
    focus.join();
    // The first character went with its replacement.
    EXPECT_TRUE(first.expired());
    // Every walk finds a whole character: never none, never one without its sphere.
    EXPECT_EQ(deerHits, walks.load());
}

} // namespace
