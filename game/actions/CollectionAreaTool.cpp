#include "game/actions/CollectionAreaTool.h"

#include "game/actions/ActionRoad.h"
#include "game/actions/ActionUtils.h"
#include "game/actions/BuildingArea.h"
#include "game/config/GameConfig.h"
#include "game/map/GameMap.h"
#include "game/render/Landscape.h"
#include "game/render/WorldRenderer.h"
#include "game/terrain/HeightMap.h"
#include "game/terrain/ResourceGridBase.h"
#include "game/ui/WindowManager.h"
#include "game/world/GameResource.h"
#include "game/world/GameResourcesGrid.h"

#include <engine/gui/GUIManager.h>

#include <algorithm>
#include <mutex>

namespace QNL {

namespace collectionarea {
constexpr int32_t noCell = -1000;
constexpr float iconSize = 0.5f;
constexpr unsigned iconColour = 0xFFFFFFFFu;

bool guiRuns() {
    return WindowManager::hasInstance();
}

// The area tools' visitor of the resource grid: keeps the sources of the mask inside the
// half-open rectangle, in the grid's bucket order.
struct ResourceAreaQuery {
    BuildingArea area;
    uint32_t mask;
    std::vector<GameResourceSource*>* out;
    void visit(GameResourceSource* source) {
        if (!source || (source->getResourceClass() & mask) == 0)
            return;
        const D3DXVECTOR2 p = source->getPos();
        if (p.x >= area.rectX0 && p.x < area.rectX1 && p.y >= area.rectY0 && p.y < area.rectY1)
            out->push_back(source);
    }
};

struct Tile {
    float u0, u1, v0, v1;
};

// The frame tiles of a rectangle: corners first, then edges, then the inside.
Tile frameTile(const CellRect& r, int32_t x, int32_t y) {
    if (x == r.x0 && y == r.y0)
        return {0.125f, 0.25f, 0.0f, 0.125f};
    if (x == r.x1 && y == r.y1)
        return {0.25f, 0.375f, 0.125f, 0.25f};
    if (x == r.x1 && y == r.y0)
        return {0.25f, 0.375f, 0.0f, 0.125f};
    if (x == r.x0 && y == r.y1)
        return {0.125f, 0.25f, 0.125f, 0.25f};
    if (x == r.x0)
        return {0.125f, 0.25f, 0.0625f, 0.1875f};
    if (x == r.x1)
        return {0.25f, 0.375f, 0.0625f, 0.1875f};
    if (y == r.y0)
        return {0.1875f, 0.3125f, 0.0f, 0.125f};
    if (y == r.y1)
        return {0.1875f, 0.3125f, 0.125f, 0.25f};
    return {0.1875f, 0.3125f, 0.0625f, 0.1875f};
}
} // namespace collectionarea

CollectionAreaTool::CollectionAreaTool(uint32_t type, const char* startHelp, const char* endHelp)
    : Action(type), startHelp(startHelp), endHelp(endHelp) {}

CollectionAreaTool::~CollectionAreaTool() {
    clearPreview();
    help.clear();
    if (collectionarea::guiRuns())
        GUI::Manager::getInstance()->resetCursor();
}

bool CollectionAreaTool::cursorCell(int32_t& x, int32_t& y) const {
    return ActionUtils::getCursorCell(x, y);
}

void CollectionAreaTool::wireController() {
    installAreaController(*this, [this](ActionController& controller) { updatePreview(controller); },
                          [this] { updateHelp(); });
}

void CollectionAreaTool::activateArea(const std::string& cursorMode) {
    wireController();
    if (collectionarea::guiRuns())
        GUI::Manager::getInstance()->setCursor(GameConfig::getInstance()->getCursorIcon(cursorMode));
    updateHelp();
}

void CollectionAreaTool::updateHelp() {
    const HelpLine cancel{"GameSkin1/ButtonHelp_right", "@help_action_cancel@", ""};
    if (controller && !controller->points.empty()) {
        help = {{"GameSkin1/ButtonHelp_arrows", endHelp, ""}, cancel};
        return;
    }
    clearPreview();
    help = {{"GameSkin1/ButtonHelp_left", startHelp, ""}, cancel};
}

void CollectionAreaTool::clearPreview() {
    lastCellX = lastCellY = collectionarea::noCell;
    placeOverlay.clear();
    ActionUtils::clearOverlay(overlayName);
    previewIcons.clear();
    publishResourceMarkers();
    hidePopup();
}

bool CollectionAreaTool::process() {
    if (!gestureCompleted())
        return false;
    int32_t ax = 0, ay = 0, bx = 0, by = 0;
    controller->getPoint(1, bx, by);
    controller->getPoint(0, ax, ay);
    const bool applied = apply(ActionUtils::makeRect(ax, ay, bx, by));
    wireController();
    updateHelp();
    return applied;
}

bool CollectionAreaTool::previewRect(ActionController& c, CellRect& rect) {
    if (c.cancelled || c.completed) {
        clearPreview();
        return false;
    }
    int32_t x = 0, y = 0;
    if (!cursorCell(x, y) || (x == lastCellX && y == lastCellY))
        return false;
    lastCellX = x;
    lastCellY = y;
    int32_t fx = x, fy = y;
    if (!c.points.empty())
        c.getPoint(0, fx, fy);
    rect = ActionUtils::makeRect(fx, fy, x, y);
    ++previewRebuilds;
    return true;
}

std::vector<GameResourceSource*> CollectionAreaTool::sourcesIn(const CellRect& rect, uint32_t mask) {
    std::vector<GameResourceSource*> found;
    GameMap* map = GameMap::hasInstance() ? GameMap::getInstance() : nullptr;
    if (!map || !map->bigResourceGrid)
        return found;
    collectionarea::ResourceAreaQuery query{BuildingArea(), mask, &found};
    query.area.rectX0 = static_cast<float>(rect.x0);
    query.area.rectY0 = static_cast<float>(rect.y0);
    query.area.rectX1 = static_cast<float>(rect.x1 + 1);
    query.area.rectY1 = static_cast<float>(rect.y1 + 1);
    GameResourcesGrid::visitInRect(*map->bigResourceGrid, query);
    return found;
}

bool CollectionAreaTool::isMarked(uint32_t uid) {
    GameMap* map = GameMap::getInstance();
    // A source felled to its last unit stays worked until its feller's task ends in the next
    // step (never, while the game is paused), in the grid until the world update takes it
    // out: it is collected already, in the grid or out of it.
    const GameResourceSource* source = map->bigResourceGrid ? map->bigResourceGrid->getResourceByUID(uid) : nullptr;
    if (!source && map->smallResourceGrid)
        source = map->smallResourceGrid->getResourceByUID(uid);
    if (!source || source->isMined())
        return false;
    {
        std::lock_guard<std::mutex> lock(map->resourcesToRemoveMutex);
        if (std::find(map->resourcesToRemove.begin(), map->resourcesToRemove.end(), uid) !=
            map->resourcesToRemove.end())
            return true;
    }
    return map->isResourceRemoving(uid);
}

void CollectionAreaTool::addIcon(const GameResourceSource& source) {
    const D3DXVECTOR2 p = source.getPos();
    PreviewIcon icon;
    icon.x = p.x;
    icon.y = GameMap::getInstance()->getHeightMap().getHeight(p.x, p.y);
    icon.z = p.y;
    icon.size = collectionarea::iconSize;
    icon.color = collectionarea::iconColour;
    previewIcons.push_back(icon);
}

void CollectionAreaTool::markedSourcesPreview(ActionController& c) {
    CellRect rect;
    if (!previewRect(c, rect))
        return;
    placeOverlay.clear();
    fillZoneOverlay(placeOverlay, rect, markedZoneColour);
    previewIcons.clear();
    for (const GameResourceSource* source : sourcesIn(rect, areaResourceClasses))
        if (isMarked(source->getUID()))
            addIcon(*source);
    publishResourceMarkers();
    ActionUtils::showOverlay(overlayName, placeOverlay);
}

void CollectionAreaTool::fillZoneOverlay(std::vector<OverlayVertex>& out, const CellRect& rect, uint32_t colour) {
    const Landscape* land = GameMap::getInstance()->getLandscape();
    if (!land)
        return;
    const HeightMap& heights = GameMap::getInstance()->getHeightMap();
    const int32_t n = static_cast<int32_t>(GameMap::getInstance()->getLandSize());
    const bool single = rect.x0 == rect.x1 && rect.y0 == rect.y1;
    for (int32_t y = rect.y0; y <= rect.y1; ++y)
        for (int32_t x = rect.x0; x <= rect.x1; ++x) {
            if (x < 0 || y < 0 || x > n - 2 || y > n - 2)
                continue;
            const collectionarea::Tile t =
                single ? collectionarea::Tile{0.0f, 0.125f, 0.0f, 0.125f} : collectionarea::frameTile(rect, x, y);
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            const float h00 = heights.getSample(x, y), h10 = heights.getSample(x + 1, y);
            const float h11 = heights.getSample(x + 1, y + 1), h01 = heights.getSample(x, y + 1);
            out.push_back({fx, h00, fy, colour, t.u0, t.v0});
            out.push_back({fx + 1.0f, h10, fy, colour, t.u1, t.v0});
            out.push_back({fx + 1.0f, h11, fy + 1.0f, colour, t.u1, t.v1});
            out.push_back({fx, h00, fy, colour, t.u0, t.v0});
            out.push_back({fx + 1.0f, h11, fy + 1.0f, colour, t.u1, t.v1});
            out.push_back({fx, h01, fy + 1.0f, colour, t.u0, t.v1});
        }
}

} // namespace QNL
