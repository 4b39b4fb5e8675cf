#include "game/actions/ActionPriority.h"

#include "game/actions/ActionRoad.h"
#include "game/actions/ActionUtils.h"
#include "game/actions/CellOverlay.h"
#include "game/actions/CollectionAreaTool.h"
#include "game/buildings/Building.h"
#include "game/config/GameConfig.h"
#include "game/map/GameMap.h"
#include "game/render/Landscape.h"
#include "game/render/WorldRenderer.h"
#include "game/script/ShareToScripts.h"
#include "game/terrain/ResourceGridBase.h"
#include "game/ui/WindowFunctions.h"
#include "game/ui/WindowLogs.h"
#include "game/ui/WindowManager.h"
#include "game/world/GameResource.h"
#include "game/world/GameResourcesGrid.h"

#include <engine/core/Guarded.h>
#include <engine/core/StringUtils.h>
#include <engine/gui/GUIManager.h>

namespace QNL {

namespace actionpriority {
constexpr int32_t noCell = -1000;
constexpr float iconSize = 0.5f;
constexpr unsigned iconColour = 0xFFFFFFFFu;

void logCount(size_t count, const char* key) {
    if (count == 0)
        return;
    addUILog(utf8ToWide(std::to_string(count) + " " + localize(key)), LOG_INFO, LOG_COLOR_NORMAL);
}

void clearIcons() {
    previewIcons.clear();
    publishResourceMarkers();
}
} // namespace actionpriority

ResourceAreaQuery::ResourceAreaQuery(const CellRect& rect, uint32_t mask)
    : area{static_cast<float>(rect.x0), static_cast<float>(rect.y0), static_cast<float>(rect.x1 + 1),
           static_cast<float>(rect.y1 + 1)},
      mask(mask) {}

void ResourceAreaQuery::visit(GameResourceSource* source) {
    if (!source || (source->getResourceClass() & mask) == 0)
        return;
    const D3DXVECTOR2 p = source->getPos();
    if (p.x >= area.rectX0 && p.x < area.rectX1 && p.y >= area.rectY0 && p.y < area.rectY1)
        found.push_back(source->getUID());
}

void ResourceAreaQuery::run() {
    if (!GameMap::hasInstance() || !GameMap::getInstance()->bigResourceGrid)
        return;
    GameResourcesGrid::visitInRect(*GameMap::getInstance()->bigResourceGrid, *this);
}

ActionPriority::ActionPriority() : Action(7) {}

ActionPriority::~ActionPriority() {
    clearPreview();
    help.clear();
    if (WindowManager::hasInstance())
        GUI::Manager::getInstance()->resetCursor();
}

void ActionPriority::installController() {
    installAreaController(*this, [this](ActionController& c) { updatePreview(c); }, [this] { updateHelp(); });
}

void ActionPriority::activate() {
    installController();
    if (WindowManager::hasInstance())
        GUI::Manager::getInstance()->setCursor(GameConfig::getInstance()->getCursorIcon("Priority"));
    updateHelp();
}

void ActionPriority::updateHelp() {
    if (controller && !controller->points.empty()) {
        help = {{helpimage::arrows, "@help_action_priority_end@", ""}, {helpimage::right, "@help_action_cancel@", ""}};
        return;
    }
    clearPreview();
    help = {{helpimage::left, "@help_action_priority_start@", ""}, {helpimage::right, "@help_action_cancel@", ""}};
}

void ActionPriority::clearPreview() {
    lastCellX = lastCellY = actionpriority::noCell;
    ActionUtils::clearOverlay(ActionRoad::overlayName);
    overlay.clear();
    actionpriority::clearIcons();
}

void ActionPriority::updatePreview(ActionController& c) {
    guardedStep(QNL_HERE, "ActionPriority.updatePreview", [&] {
        if (c.cancelled || c.completed) {
            clearPreview();
            return;
        }
        int32_t x = 0, y = 0, sx = 0, sy = 0;
        if (!newDragCells(c, lastCellX, lastCellY, sx, sy, x, y))
            return;
        const CellRect rect = ActionUtils::makeRect(sx, sy, x, y);
        overlay.clear();
        CollectionAreaTool::fillZoneOverlay(overlay, rect, CellOverlay::green);
        actionpriority::clearIcons();
        ResourceAreaQuery query(rect, areaResourceClasses);
        query.run();
        GameMap* map = GameMap::getInstance();
        const Landscape* land = map->getLandscape();
        for (uint32_t uid : query.found) {
            if (!map->isResourceQueuedForRemoval(uid))
                continue;
            GameResourceSource* source = map->bigResourceGrid->getResourceByUID(uid);
            if (!source)
                continue;
            const D3DXVECTOR2 p = source->getPos();
            PreviewIcon icon;
            icon.x = p.x;
            icon.y = land ? land->getHeight(p.x, p.y) : 0.0f;
            icon.z = p.y;
            icon.size = actionpriority::iconSize;
            icon.color = actionpriority::iconColour;
            previewIcons.push_back(icon);
        }
        publishResourceMarkers();
        if (overlay.empty())
            ActionUtils::clearOverlay(ActionRoad::overlayName);
        else
            ActionUtils::showOverlay(ActionRoad::overlayName, overlay);
    });
}

bool ActionPriority::prioritize(const CellRect& rect) {
    GameMap* map = GameMap::getInstance();
    ResourceAreaQuery query(rect, areaResourceClasses);
    query.run();
    size_t resources = 0;
    for (uint32_t uid : query.found)
        resources += map->prioritizeResourceRemove(uid) ? 1 : 0;
    actionpriority::logCount(resources, "@log_res_priority@");
    size_t buildings = 0;
    const ObjectList<Building> list = map->getBuildings();
    for (const std::shared_ptr<Building>& building : list) {
        if (!building || !building->isBuildNow())
            continue;
        const BuildingArea& area = building->area;
        if (area.x1 < rect.x0 || area.y1 < rect.y0 || area.x0 > rect.x1 || area.y0 > rect.y1)
            continue;
        bool inside = false;
        for (int32_t y = rect.y0; y <= rect.y1 && !inside; ++y)
            for (int32_t x = rect.x0; x <= rect.x1 && !inside; ++x)
                inside = area.containCell(x, y);
        if (!inside)
            continue;
        map->queueConstruction(building->getUID(), true);
        ++buildings;
    }
    actionpriority::logCount(buildings, "@log_bld_priority@");
    return resources > 0 || buildings > 0;
}

bool ActionPriority::process() {
    if (!gestureCompleted())
        return false;
    int32_t ax = 0, ay = 0, bx = 0, by = 0;
    controller->getPoint(1, bx, by);
    controller->getPoint(0, ax, ay);
    const bool moved = prioritize(ActionUtils::makeRect(ax, ay, bx, by));
    installController();
    updateHelp();
    return moved;
}

} // namespace QNL
