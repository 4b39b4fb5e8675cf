// The minimap redraw that the frame's minimap job runs on a worker reads the map's land and
// walks its buildings while the step, on another thread, takes buildings in and out and
// raises the land.
#include "tests/game/world/LiveWorldTestSupport.h"
#include "tests/support/LandscapeTestSupport.h"

#include <game/actions/BuildingArea.h>
#include <game/buildings/Building.h>
#include <game/render/Landscape.h>
#include <game/ui/WindowManager.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using namespace QNL;
using namespace QNL::livetest;

namespace {

class MiniMapRedrawThreadsTest : public LiveWorldTest {
protected:
    ~MiniMapRedrawThreadsTest() override { WindowManager::destroyInstance(); }

    static std::shared_ptr<Building> site(int32_t x, int32_t y) {
        auto made = std::make_shared<Building>();
        made->area = BuildingArea::fromCells(x, y, x + 1, y + 1);
        return made;
    }
};

TEST_F(MiniMapRedrawThreadsTest, theRedrawWalksTheBuildingsAndReadsTheLandWhileTheStepChangesThem) {
    // 128 cells: one cell a pixel, so every building marks its pixels.
    testsupport::setLandHeights(128, std::vector<float>(128 * 128, 5.0f));
    GameMap& map = *GameMap::getInstance();
    map.addBuilding(site(20, 30));
    WindowManager* windows = WindowManager::getInstance();
    constexpr uint32_t marked = 0xFF00FF00u;
    std::atomic<bool> stepping{true};
    std::atomic<int> redraws{0};
    int standingMarked = 0;
    std::thread job([&] {
        while (stepping) {
            windows->updateMiniMapTexture(map.getLandscape());
            ++redraws;
            if (windows->imagePixel(21, 31) == marked)
                ++standingMarked;
            // The game redraws at most once a frame: between two redraws the step takes the
            // land's edit lock (a thread taking it back at once could starve the step's edits).
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    while (redraws == 0)
        std::this_thread::yield();
    for (int round = 0; round < 100; ++round) {
        // An insertion may move the list's storage, a removal its tail.
        std::vector<std::shared_ptr<Building>> added;
        for (int i = 0; i < 8; ++i) {
            added.push_back(site(60 + 4 * i, 80));
            map.addBuilding(added.back());
        }
        map.changeLandscapeHeight(60, 90, 70, 100, (round % 2) ? -1.0f : 1.0f, 0.0f, 20.0f);
        for (const auto& one : added)
            map.removeBuilding(one.get());
    }
    stepping = false;
    job.join();
    // The building that stayed is drawn by every redraw.
    EXPECT_EQ(standingMarked, redraws.load());
    EXPECT_EQ(map.getBuildings().size(), 1u);
}

} // namespace
