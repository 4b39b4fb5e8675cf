// The pavement tools' test level: a 64-cell land with a gentle slope east of x = 24, open
// navigation, the map script's pavement methods as small stand-ins, a top-down view, and the
// tools driven through their controllers and the action manager.
#pragma once

#include "tests/game/actions/ToolViewSupport.h"
#include "tests/game/actions/ToolTestAccess.h"
#include "tests/game/script/GameLuaTestSupport.h"
#include "tests/game/world/LiveWorldTestSupport.h"
#include "tests/support/LandscapeTestSupport.h"
#include "tests/support/NavigationTestSupport.h"

#include <game/actions/ActionManager.h>
#include <game/actions/ActionPavement.h>
#include <game/buildings/Building.h>
#include <game/config/BuildingConfig.h>
#include <game/frame/EventSystem.h>
#include <game/map/GameMap.h>
#include <game/render/WorldRenderer.h>
#include <game/ui/WindowLogs.h>
#include <game/world/Game.h>

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace pavementtooltests {

using namespace QNL;
using namespace QNL::livetest;

using toolview::TopDownView;

// Flat land at the view's ground, rising by 0.5 a cell east of x = 24 (a gentle slope).
inline std::vector<float> slopeLand() {
    std::vector<float> heights(64 * 64, toolview::ground);
    for (int y = 0; y < 64; ++y)
        for (int x = 24; x < 40; ++x)
            heights[static_cast<size_t>(y * 64 + x)] = toolview::ground + 0.5f * static_cast<float>(x - 24);
    return heights;
}

class PavementToolTest : public LiveWorldTest, protected tooltest::ToolTestAccess {
protected:
    PavementToolTest() {
        test::useShippedBuildingScripts();
        runScript("require 'scripts/buildings' require 'scripts/citizens' "
                  "pavementTiles = {} best = nil edge = {0, 100} function GameMap:onActionProcess(t) end "
                  "function GameMap:hasPavement(x, y) return pavementTiles[x .. ',' .. y] == true end "
                  "function GameMap:calcPavementBestHeightAndAngle(kind, x, y) return best end "
                  "function GameMap:getNeigborEdgeRange(x, y, dx, dy) return edge end "
                  "function GameMap:removePavementAt(x, z) removedAt = {x, z} return true end "
                  "function GameMap:getPavementEdgeStatus(x, y, dx, dy) return 0 end "
                  "function GameMap:getPavementCornerHeight(x, y, dx, dy) return 0 end "
                  "function GameMap:getPavementHeight(x, y) return self:getTerrainHeight(x, y) end "
                  "function GameMap:getPavementOrTerrainHeightForCenter(x, y) return self:getTerrainHeight(x, y) end");
        testsupport::setLandHeights(64, slopeLand());
        testsupport::buildOpenNavigation();
        EventSystem::getInstance()->takeAll();
    }

    ~PavementToolTest() override {
        manager().resetAction();
        runScript("pavementTiles = {}");
        EventSystem::getInstance()->takeAll();
    }

    static void moveTo(Action& tool, float x, float z) {
        tool.getController()->onMouseMove(nullptr, TopDownView::pxAt(x), TopDownView::pyAt(z));
        tool.getController()->previewUpdate();
    }
    // A primary click at ground point (x, z), then the manager's process step.
    static void clickAt(Action& tool, float x, float z) {
        moveTo(tool, x, z);
        tool.getController()->onGuiMouseUp(nullptr, TopDownView::pxAt(x), TopDownView::pyAt(z), 0);
        manager().processAction();
    }

    static size_t countColour(const std::vector<OverlayVertex>& overlay, uint32_t colour) {
        size_t n = 0;
        for (size_t i = 0; i < overlay.size(); i += 6)
            n += overlay[i].colour == colour ? 1 : 0;
        return n;
    }

    std::vector<std::shared_ptr<Building>> pavements() {
        std::vector<std::shared_ptr<Building>> found;
        for (const auto& b : map().getBuildings())
            if (b && b->getConfig() && b->getConfig()->name == "Pavement")
                found.push_back(b);
        return found;
    }

    TopDownView view;
    WindowLogs logs;
};

} // namespace pavementtooltests
