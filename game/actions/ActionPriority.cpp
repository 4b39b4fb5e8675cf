#include "game/actions/ActionPriority.h"

#include "game/actions/ActionRoad.h"
#include "game/actions/CollectionAreaTool.h"
#include "game/buildings/Building.h"
#include "game/map/GameMap.h"
#include "game/script/ShareToScripts.h"
#include "game/ui/WindowFunctions.h"
#include "game/ui/WindowLogs.h"
#include "game/world/GameResource.h"

#include <engine/core/Guarded.h>
#include <engine/core/StringUtils.h>

namespace QNL {

namespace actionpriority {
void logCount(size_t count, const char* key) {
    if (count == 0)
        return;
    addUILog(utf8ToWide(std::to_string(count) + " " + localize(key)), LOG_INFO, LOG_COLOR_NORMAL);
}
} // namespace actionpriority

ActionPriority::ActionPriority()
    : CollectionAreaTool(7, "@help_action_priority_start@", "@help_action_priority_end@") {}

bool ActionPriority::cursorCell(int32_t& x, int32_t& y) const {
    return controller && cursorCellOf(*controller, x, y);
}

void ActionPriority::updatePreview(ActionController& c) {
    guardedStep(QNL_HERE, "ActionPriority.updatePreview", [&] { markedSourcesPreview(c); });
}

bool ActionPriority::prioritize(const CellRect& rect) {
    GameMap* map = GameMap::getInstance();
    size_t resources = 0;
    for (const GameResourceSource* source : sourcesIn(rect, areaResourceClasses))
        resources += map->prioritizeResourceRemove(source->getUID()) ? 1 : 0;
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

} // namespace QNL
