#include "game/actions/ActionRoadRemove.h"

#include "game/actions/ActionRoad.h"
#include "game/actions/ActionUtils.h"
#include "game/buildings/Building.h"
#include "game/config/GameConfig.h"
#include "game/map/GameMap.h"
#include "game/render/WorldRenderer.h"
#include "game/terrain/BuildPlaceChecker.h"
#include "game/ui/WindowManager.h"

#include <Navigation/PathfindingA.h>

#include <engine/core/Guarded.h>
#include <engine/gui/GUIManager.h>

namespace QNL {

namespace actionroadremove {
constexpr int32_t noCell = -1000;
constexpr uint32_t removalBit = 2;

D3DXVECTOR2 cellPoint(int32_t x, int32_t y) {
    return D3DXVECTOR2(static_cast<float>(x), static_cast<float>(y));
}
} // namespace actionroadremove

uint32_t ActionRoadRemove::wayCellColour(uint8_t type) {
    return BuildPlaceChecker::RoadPlace(true, false).acceptsCellType(type) && type != 1 ? CellOverlay::green
                                                                                        : CellOverlay::white;
}

ActionRoadRemove::ActionRoadRemove() : Action(5) {}

ActionRoadRemove::~ActionRoadRemove() {
    if (WindowManager::hasInstance())
        GUI::Manager::getInstance()->resetCursor();
    clearPreview();
    help.clear();
}

void ActionRoadRemove::installController() {
    installAreaController(*this, [this](ActionController& c) { updatePreview(c); }, [this] { updateHelp(); });
}

void ActionRoadRemove::activate() {
    installController();
    if (WindowManager::hasInstance())
        GUI::Manager::getInstance()->setCursor(GameConfig::getInstance()->getCursorIcon("Road_remove"));
    updateHelp();
}

void ActionRoadRemove::updateHelp() {
    if (controller && !controller->points.empty()) {
        help = {{helpimage::arrows, "@help_action_road_remove_end@", ""},
                {helpimage::right, "@help_action_cancel@", ""}};
        return;
    }
    clearPreview();
    help = {{helpimage::left, "@help_action_road_remove_start@", ""}, {helpimage::right, "@help_action_cancel@", ""}};
}

void ActionRoadRemove::clearPreview() {
    lastCellX = lastCellY = actionroadremove::noCell;
    ActionUtils::clearOverlay(ActionRoad::overlayName);
    overlay.clear();
}

void ActionRoadRemove::updatePreview(ActionController& c) {
    guardedStep(QNL_HERE, "ActionRoadRemove.updatePreview", [&] {
        if (c.cancelled || c.completed) {
            clearPreview();
            return;
        }
        int32_t x = 0, y = 0, sx = 0, sy = 0;
        if (!newDragCells(c, lastCellX, lastCellY, sx, sy, x, y))
            return;
        std::vector<D3DXVECTOR2> way;
        overlay.clear();
        if (GameMap::getInstance()->findGridPath(actionroadremove::cellPoint(sx, sy),
                                                 actionroadremove::cellPoint(x, y), way))
            for (const D3DXVECTOR2& point : way) {
                const int32_t cx = static_cast<int32_t>(point.x), cy = static_cast<int32_t>(point.y);
                CellOverlay::appendCell(overlay, cx, cy, wayCellColour(BuildPlaceChecker::cellTypeAt(cx, cy)),
                                        CellOverlay::layoutTile);
            }
        if (overlay.empty())
            ActionUtils::clearOverlay(ActionRoad::overlayName);
        else
            ActionUtils::showOverlay(ActionRoad::overlayName, overlay);
    });
}

bool ActionRoadRemove::process() {
    if (!gestureCompleted())
        return false;
    int32_t px = 0, py = 0, rx = 0, ry = 0;
    controller->getPoint(1, rx, ry);
    controller->getPoint(0, px, py);
    GameMap* map = GameMap::getInstance();
    PathfindingA* grid = map->getPathfinder();
    std::vector<D3DXVECTOR2> way;
    bool removed = false;
    if (grid && map->findGridPath(actionroadremove::cellPoint(rx, ry), actionroadremove::cellPoint(px, py), way)) {
        for (const D3DXVECTOR2& point : way) {
            const int32_t x = static_cast<int32_t>(point.x), y = static_cast<int32_t>(point.y);
            if (x < 0 || y < 0 || x >= grid->getWidth() || y >= grid->getHeight())
                continue;
            const uint8_t type = map->getCellType(x, y);
            if (type == PathfindingA::cellRoadInConstruction) {
                Building* road = map->findRoad(x, y);
                if (!road || road->hasFlag(actionroadremove::removalBit))
                    continue;
                road->setFlag(actionroadremove::removalBit);
                map->removeBuildingOnUpdate(*road);
                removed = true;
            } else if (type == PathfindingA::cellRoad || type == PathfindingA::cellStoneRoad) {
                map->orderRoadRemoval(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
            }
        }
    }
    installController();
    updateHelp();
    return removed;
}

} // namespace QNL
