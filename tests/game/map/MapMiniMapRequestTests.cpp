// The map's requests to the window manager's minimap: a new building, road or terramorphing
// area asks for a redraw by the next frame, a road removal order redraws it at once, and
// without a window manager the map makes none.
#include "tests/game/world/LiveWorldTestSupport.h"

#include <game/buildings/TerramorphingCell.h>
#include <game/map/GameMap.h>
#include <game/ui/WindowManager.h>

#include <functional>
#include <string>
#include <vector>

using namespace QNL;
using namespace QNL::livetest;

namespace {

class MapMiniMapRequestTest : public LiveWorldTest {
protected:
    MapMiniMapRequestTest() {
        test::useShippedBuildingScripts();
        runScript("require 'scripts/buildings' require 'scripts/citizens'");
        testsupport::setLandHeights(64, std::vector<float>(64 * 64, 2.5f));
        testsupport::buildOpenNavigation();
        // Each test makes its own when it wants one.
        WindowManager::destroyInstance();
    }
    ~MapMiniMapRequestTest() override { WindowManager::destroyInstance(); }

    static GameMap& map() { return *GameMap::getInstance(); }
};

TEST_F(MapMiniMapRequestTest, aNewBuildingRoadOrTerramorphingAreaAsksForARedrawByTheNextFrame) {
    std::vector<TerramorphingCell> cells{TerramorphingCell{3.0f, 2.5f, 1.0f, 41, 11}};
    const struct {
        const char* what;
        std::function<std::shared_ptr<Building>()> create;
    } cases[] = {
        {"house", [] { return map().createBuilding("House", D3DXVECTOR2(20.5f, 20.5f), 0.0f, 1, 1); }},
        {"road", [] { return map().createBuilding("Road", D3DXVECTOR2(10.5f, 30.5f), 0.0f, 1, 1); }},
        {"terramorphing", [&cells] { return map().createTerramorphingArea(D3DXVECTOR2(42.0f, 12.0f), 4, 4, cells); }},
    };
    ASSERT_TRUE(map().createBuilding("House", D3DXVECTOR2(30.5f, 40.5f), 0.0f, 1, 1));
    EXPECT_FALSE(WindowManager::hasInstance()) << "the map made a window manager";

    WindowManager* windows = WindowManager::getInstance();
    for (const auto& c : cases) {
        windows->updateMiniMapTexture(map().getLandscape());
        ASSERT_FALSE(windows->isMiniMapRedrawRequested()) << c.what;
        ASSERT_TRUE(c.create()) << c.what;
        EXPECT_TRUE(windows->isMiniMapRedrawRequested()) << c.what;
    }
}

TEST_F(MapMiniMapRequestTest, aRoadRemovalOrderRedrawsTheMinimapAtOnce) {
    for (const int x : {16, 18}) {
        std::shared_ptr<Building> road = map().createBuilding("Road", D3DXVECTOR2(x + 0.5f, 16.5f), 0.0f, 1, 1);
        ASSERT_TRUE(road);
        road->setCurrentState(BUILDING_BUILT);
        map().queueBuildingRemoval(road);
        map().realRemoveBuildings();
    }
    // Without a window manager the order is made all the same.
    map().orderRoadRemoval(16.5f, 16.5f);
    EXPECT_FALSE(WindowManager::hasInstance());
    ASSERT_EQ(map().getRoads().size(), 1u);

    WindowManager* windows = WindowManager::getInstance();
    ASSERT_FALSE(windows->isMiniMapUploadPending());
    map().orderRoadRemoval(18.5f, 16.5f);
    ASSERT_EQ(map().getRoads().size(), 2u);
    EXPECT_TRUE(windows->isMiniMapUploadPending()) << "drawn and waiting for its upload";
    // Land at 2.5 everywhere: no pixel keeps the cleared buffer's zero.
    EXPECT_EQ(windows->imagePixel(0, 0), windows->imagePixel(127, 127));
    EXPECT_NE(windows->imagePixel(0, 0), 0u);
}

} // namespace
