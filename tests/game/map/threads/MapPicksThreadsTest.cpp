// The frame's focus test walks the map's buildings and strangers while the step, on another
// thread, takes buildings in and out and strangers in (the intake) and out (the dead).
#include "tests/game/world/HitBoxBuilding.h"
#include "tests/game/world/LiveWorldTestSupport.h"

#include <game/map/Hit.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace QNL;
using namespace QNL::livetest;

namespace {

class MapPicksThreadsTest : public LiveWorldTest {
protected:
    GameMap& map() { return *GameMap::getInstance(); }

    std::shared_ptr<HitBoxBuilding> building(float x) {
        auto made = std::make_shared<HitBoxBuilding>(&target);
        made->setPos(D3DXVECTOR2(x, 20.0f));
        made->setCurrentState(BUILDING_BUILT);
        return made;
    }

    std::shared_ptr<Human> stranger(float x) {
        auto made = std::make_shared<Human>(true, 20, &raider);
        EXPECT_TRUE(made->initFromConfig(D3DXVECTOR3(x, 0.0f, 40.0f)));
        return made;
    }

    BuildingConfig target = [] {
        BuildingConfig config;
        config.name = "hall";
        return config;
    }();
    HumanConfig raider = [this] {
        HumanConfig config = walkerKind();
        config.isCitizen = false;
        return config;
    }();
};

TEST_F(MapPicksThreadsTest, theFocusTestWalksTheListsWhileTheStepChangesThem) {
    const std::shared_ptr<HitBoxBuilding> standing = building(20.0f);
    map().addBuilding(standing);
    std::atomic<bool> stepping{true};
    std::atomic<int> walks{0};
    int standingHits = 0;
    std::thread focus([&] {
        const D3DXVECTOR3 origin(10, 3, 20), end(30, 3, 20);
        while (stepping) {
            Hit hit;
            ++walks;
            if (map().hitTestBuildings(origin, end, hit) && hit.getBuilding() == standing.get())
                ++standingHits;
            Hit creature;
            map().hitTestLiveObjects(D3DXVECTOR3(0, 1, 40), D3DXVECTOR3(60, 1, 40), creature, HIT_LIST_STRANGERS);
        }
    });
    while (walks == 0)
        std::this_thread::yield();
    for (int round = 0; round < 200; ++round) {
        // Away from the segment; an insertion may move the list's storage, a removal its tail.
        std::vector<std::shared_ptr<HitBoxBuilding>> added;
        for (int i = 0; i < 8; ++i) {
            added.push_back(building(40.0f + static_cast<float>(i)));
            map().addBuilding(added.back());
        }
        for (const auto& one : added)
            map().removeBuilding(one.get());
        const std::shared_ptr<Human> newcomer = stranger(30.0f);
        map().queueNewHuman(newcomer);
        map().addNewLiveObjects();
        newcomer->setHealth(0);
        newcomer->initDieStatus();
        map().removeLiveObjects();
    }
    stepping = false;
    focus.join();
    // The building that stayed is found by every walk.
    EXPECT_EQ(standingHits, walks.load());
    EXPECT_EQ(map().getBuildings().size(), 1u);
    EXPECT_TRUE(map().getStrangers().empty());
}

} // namespace
