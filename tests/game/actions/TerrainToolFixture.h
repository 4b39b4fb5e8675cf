// The terrain tools' test level: a 64-cell land with a lake and a plateau, open navigation, a
// brush whose cursor the test sets, a shape tool on a chosen cursor cell, the gestures driven
// through their controllers, and the sites that builders then level.
#pragma once

#include "tests/game/actions/CursorCellTool.h"
#include "tests/game/actions/ToolTestAccess.h"
#include "tests/game/script/GameLuaTestSupport.h"
#include "tests/game/world/LiveWorldTestSupport.h"
#include "tests/support/LandscapeTestSupport.h"
#include "tests/support/NavigationTestSupport.h"

#include <game/actions/ActionBrushTerramorphing.h>
#include <game/actions/ActionControllerArea3D.h>
#include <game/actions/ActionManager.h>
#include <game/actions/ActionTerramorphing.h>
#include <game/actions/TerramorphingOverlay.h>
#include <game/buildings/Building.h>
#include <game/buildings/TerramorphingCell.h>
#include <game/frame/EventSystem.h>
#include <game/map/GameMap.h>
#include <game/render/WorldRenderer.h>
#include <game/world/Game.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace terraintooltests {

using namespace QNL;
using namespace QNL::livetest;

constexpr uint32_t landSide = 64;
constexpr float ground = 2.5f;
constexpr float plateau = 6.0f;

// Flat land with a lake (vertices 38..57 at -2) and a plateau (vertices 20..26 on rows 40..46).
inline std::vector<float> terrainLand() {
    std::vector<float> heights(landSide * landSide, ground);
    for (uint32_t y = 38; y <= 57; ++y)
        for (uint32_t x = 38; x <= 57; ++x)
            heights[y * landSide + x] = -2.0f;
    for (uint32_t y = 40; y <= 46; ++y)
        for (uint32_t x = 20; x <= 26; ++x)
            heights[y * landSide + x] = plateau;
    return heights;
}

class TestBrushTool : public ActionBrushTerramorphing {
public:
    using ActionBrushTerramorphing::ActionBrushTerramorphing;
    bool pickCursor(D3DXVECTOR2& out) const override {
        out = cursor;
        return overLand;
    }
    D3DXVECTOR2 cursor{10.5f, 10.5f};
    bool overLand = true;
};

using TestShapeTool = toolcursor::CursorCellTool<ActionTerramorphing>;

struct Quads {
    size_t count = 0, painted = 0, unpainted = 0, refused = 0;
};

inline Quads countQuads(const std::vector<OverlayVertex>& vertices) {
    Quads q;
    for (size_t i = 0; i + 5 < vertices.size(); i += 6) {
        ++q.count;
        q.painted += vertices[i].colour == terramorphing::paintedColour ? 1 : 0;
        q.unpainted += vertices[i].colour == terramorphing::unpaintedColour ? 1 : 0;
        q.refused += vertices[i].colour == terramorphing::refusedColour ? 1 : 0;
    }
    return q;
}

class TerrainToolTest : public LiveWorldTest, protected tooltest::ToolTestAccess {
protected:
    TerrainToolTest() {
        test::useShippedBuildingScripts();
        runScript("require 'scripts/buildings' require 'scripts/citizens' "
                  "applied = {} function GameMap:onActionProcess(t) applied[#applied + 1] = t end");
        testsupport::setLandHeights(landSide, terrainLand());
        testsupport::buildOpenNavigation();
        EventSystem::getInstance()->takeAll();
    }
    ~TerrainToolTest() override {
        manager().resetAction();
        EventSystem::getInstance()->takeAll();
    }

    // One press or release of the brush's controller at the tool's cursor.
    static void brushPoint(TestBrushTool& tool) {
        ActionController& c = *tool.getController();
        c.points.push_back(tool.cursor);
        c.changed = true;
        c.onPointsChanged();
        if (tool.getController()->points.size() == 4)
            tool.getController()->completed = true;
    }
    // A stroke's first three points, from the tool's cursor to (10.5, 10.5), and its preview;
    // the land there takes it (check status 0).
    static void previewedStroke(TestBrushTool& tool) {
        brushPoint(tool);
        brushPoint(tool);
        tool.cursor = D3DXVECTOR2(10.5f, 10.5f);
        brushPoint(tool);
        tool.getController()->changed = true;
        tool.getController()->previewUpdate();
        EXPECT_EQ(tool.checkStatus, 0) << "the land takes the stroke";
    }
    // The shape tool's corners at cells a and b, then the height.
    static void dragArea(TestShapeTool& tool, int32_t ax, int32_t ay, int32_t bx, int32_t by) {
        auto& c = static_cast<ActionControllerArea3D&>(*tool.getController());
        tool.cellX = ax;
        tool.cellY = ay;
        pressAndDrag(tool, c, ax, ay, bx, by);
        c.onPointsChanged();
    }
    static void chooseHeight(TestShapeTool& tool, float height) {
        auto& c = static_cast<ActionControllerArea3D&>(*tool.getController());
        c.height = height;
        c.changed = true;
        c.previewUpdate();
    }
    static void completeShape(TestShapeTool& tool) {
        ActionController& c = *tool.getController();
        c.points.push_back(c.points.back());
        c.onPointsChanged();
        c.completed = true;
    }

    // The sites (buildings without configuration) on the map.
    static std::vector<std::shared_ptr<Building>> sites() {
        std::vector<std::shared_ptr<Building>> found;
        for (const std::shared_ptr<Building>& b : map().getBuildings())
            if (!b->getConfig())
                found.push_back(b);
        return found;
    }
    // Builders' work on the site until it is done (at most 200 steps); then the finished site
    // leaves the map.
    static bool levelSite(const std::shared_ptr<Building>& site) {
        bool done = false;
        // The steps of the map's construction work on an area: its height steps, then its end.
        for (int i = 0; i < 200 && !done; ++i)
            done = site->shapeTerramorphing(1000000);
        if (done)
            site->completeTerramorphing();
        map().realRemoveBuildings();
        const auto& all = map().getBuildings();
        return done && std::find(all.begin(), all.end(), site) == all.end();
    }
    static float heightAt(int32_t x, int32_t y) { return map().getCellHeight(x, y); }
};

} // namespace terraintooltests
