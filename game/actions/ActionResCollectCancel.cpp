#include "game/actions/ActionResCollectCancel.h"

#include "game/actions/ActionUtils.h"
#include "game/citizens/Human.h"
#include "game/map/GameMap.h"
#include "game/render/WorldRenderer.h"
#include "game/script/ShareToScripts.h"
#include "game/ui/WindowFunctions.h"
#include "game/ui/WindowLogs.h"
#include "game/world/GameResource.h"

#include <engine/core/Guarded.h>
#include <engine/core/StringUtils.h>

namespace QNL {

namespace rescollectcancel {
constexpr unsigned logInfo = 1;
constexpr unsigned logColourNormal = 0;

// The first living citizen mining the source drops all its tasks.
void stopCollector(uint32_t uid) {
    for (const auto& citizen : GameMap::getInstance()->getCitizens()) {
        if (citizen && citizen->hasMineTaskFor(uid) && !citizen->isDieingTask()) {
            citizen->clearAllTasks();
            return;
        }
    }
}
} // namespace rescollectcancel

ActionResCollectCancel::ActionResCollectCancel()
    : CollectionAreaTool(13, "@help_action_collect_cancel_start@", "@help_action_collect_cancel_end@") {}

bool ActionResCollectCancel::apply(const CellRect& rect) {
    GameMap* map = GameMap::getInstance();
    uint32_t count = 0;
    for (const GameResourceSource* source : sourcesIn(rect, areaResourceClasses)) {
        const uint32_t uid = source->getUID();
        if (!isMarked(uid))
            continue;
        if (map->isResourceRemoving(uid))
            rescollectcancel::stopCollector(uid);
        if (map->cancelResourceRemove(source))
            ++count;
    }
    if (count == 0)
        return false;
    lastLogLine = std::to_string(count) + " " + localize("@log_res_collect_cancel@");
    addUILog(utf8ToWide(lastLogLine), rescollectcancel::logInfo, rescollectcancel::logColourNormal);
    return true;
}

void ActionResCollectCancel::updatePreview(ActionController& c) {
    guardedStep(QNL_HERE, "ActionResCollectCancel.updatePreview", [&] { markedSourcesPreview(c); });
}

} // namespace QNL
