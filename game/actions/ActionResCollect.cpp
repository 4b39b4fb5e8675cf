#include "game/actions/ActionResCollect.h"

#include "game/actions/ActionUtils.h"
#include "game/config/GameConfig.h"
#include "game/config/ResourceConfig.h"
#include "game/frame/EventSystem.h"
#include "game/map/GameMap.h"
#include "game/render/WorldRenderer.h"
#include "game/terrain/HeightMap.h"
#include "game/world/GameResource.h"

#include <engine/core/Guarded.h>

#include <map>

namespace QNL {

namespace rescollect {
constexpr float itemGap = 5.0f;
constexpr float itemWidth = 35.0f;
constexpr float popupMargin = 20.0f;
} // namespace rescollect

ActionResCollect::ActionResCollect(uint32_t mask)
    : CollectionAreaTool(2, "@help_action_res_start@", "@help_action_res_end@"), resourceMask(mask) {}

const char* ActionResCollect::cursorMode(uint32_t mask) {
    switch (mask) {
    case 1:
        return "Collect_wood";
    case 2:
        return "Collect_stone";
    case 4:
        return "Collect_ore";
    case 64:
        return "Collect_hay";
    default:
        return "Collect";
    }
}

void ActionResCollect::activate() {
    activateArea(cursorMode(resourceMask));
}

bool ActionResCollect::apply(const CellRect& rect) {
    const std::vector<GameResourceSource*> found = sourcesIn(rect, resourceMask);
    std::vector<uint32_t> uids;
    uids.reserve(found.size());
    // A felled source still stands in the grid until the world update takes it out: it is
    // collected already and no carrier is sent to it.
    for (const GameResourceSource* source : found)
        if (!source->isMined())
            uids.push_back(source->getUID());
    for (uint32_t uid : uids)
        GameMap::getInstance()->addResourceToRemove(uid, false);
    if (uids.empty())
        return false;
    addEvent(collectEvent, std::to_string(resourceMask));
    return true;
}

void ActionResCollect::updatePreview(ActionController& c) {
    guardedStep(QNL_HERE, "ActionResCollect.updatePreview", [&] {
        CellRect rect;
        if (!previewRect(c, rect))
            return;
        placeOverlay.clear();
        fillZoneOverlay(placeOverlay, rect, previewColour);
        previewIcons.clear();
        std::map<std::string, int32_t> amounts;
        for (const GameResourceSource* source : sourcesIn(rect, resourceMask)) {
            // Nor is a felled one offered again.
            if (isMarked(source->getUID()) || source->isMined())
                continue;
            if (source->getResourceCount() > 0 && source->getOutCfg())
                amounts[source->getOutCfg()->getName()] += static_cast<int32_t>(source->getResourceCount());
            if (const ResourceConfig* extra = source->getAdditionOutCfg())
                if (source->getAdditionResourceCount() > 0)
                    amounts[extra->getName()] += static_cast<int32_t>(source->getAdditionResourceCount());
            addIcon(*source);
        }
        publishResourceMarkers();
        if (amounts.empty()) {
            hidePopup();
        } else {
            std::multimap<int32_t, std::pair<std::string, int32_t>> ordered;
            sortResourcesByConfigOrder(amounts, ordered, true);
            popup.items.clear();
            for (const auto& entry : ordered)
                popup.items.emplace_back(entry.second.first, static_cast<uint32_t>(entry.second.second));
            const float n = static_cast<float>(amounts.size());
            popup.width = (n - 1.0f) * rescollect::itemGap + n * rescollect::itemWidth + rescollect::popupMargin;
            const float cx = static_cast<float>(rect.x1) - static_cast<float>(rect.x1 - rect.x0) * 0.5f;
            const float cy = static_cast<float>(rect.y1) - static_cast<float>(rect.y1 - rect.y0) * 0.5f;
            popup.anchor = D3DXVECTOR3(cx, GameMap::getInstance()->getHeightMap().getHeight(cx, cy), cy);
            popup.shown = true;
        }
        ActionUtils::showOverlay(overlayName, placeOverlay);
    });
}

} // namespace QNL
