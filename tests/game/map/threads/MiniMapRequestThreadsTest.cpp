// A level thread creating the level's sites asks for the minimap's redraw while the main
// thread's frame reads and clears the request.
#include "tests/game/world/LiveWorldTestSupport.h"

#include <game/buildings/TerramorphingCell.h>
#include <game/render/Landscape.h>
#include <game/ui/WindowManager.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace QNL;
using namespace QNL::livetest;

namespace {

class MiniMapRequestThreadsTest : public LiveWorldTest {
protected:
    ~MiniMapRequestThreadsTest() override { WindowManager::destroyInstance(); }
};

TEST_F(MiniMapRequestThreadsTest, sitesMadeOnALevelThreadRaiseTheRequestTheFrameSeesAndClears) {
    WindowManager* windows = WindowManager::getInstance();
    // The frame's redraw over a land too small for building marks: it reads no building.
    Landscape picture(64, 0, 0);
    constexpr int sites = 16;
    std::atomic<bool> done{false};
    std::thread level([&done] {
        for (int i = 0; i < sites; ++i) {
            const int x = 4 + (i % 8) * 7, y = 8 + (i / 8) * 20;
            const std::vector<TerramorphingCell> cells{TerramorphingCell{3.0f, 0.0f, 1.0f, x, y}};
            GameMap::getInstance()->createTerramorphingArea(D3DXVECTOR2(x + 0.5f, y + 0.5f), 2, 2, cells);
        }
        done = true;
    });
    int redraws = 0;
    while (!done) {
        if (windows->isMiniMapRedrawRequested()) {
            windows->updateMiniMapTexture(&picture);
            ++redraws;
        }
        std::this_thread::yield();
    }
    level.join();
    EXPECT_TRUE(redraws > 0 || windows->isMiniMapRedrawRequested());
    EXPECT_EQ(GameMap::getInstance()->getBuildings().size(), static_cast<size_t>(sites));
}

} // namespace
