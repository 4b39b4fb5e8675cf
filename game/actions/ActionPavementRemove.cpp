#include "game/actions/ActionPavementRemove.h"

#include "game/actions/ActionPavement.h"
#include "game/actions/ActionRoad.h"
#include "game/actions/ActionUtils.h"
#include "game/config/GameConfig.h"
#include "game/map/GameMap.h"
#include "game/render/WorldRenderer.h"
#include "game/ui/WindowManager.h"

#include <engine/gui/GUIManager.h>
#include <engine/lua/LuaMachine.h>

namespace QNL {

CellRect ActionPavementRemove::blockOf(float x, float z) {
    const int32_t bx = ActionPavement::anchorOf(x), bz = ActionPavement::anchorOf(z);
    return CellRect{bx - 2, bz - 2, bx + 1, bz + 1};
}

ActionPavementRemove::ActionPavementRemove() : Action(19) {}

ActionPavementRemove::~ActionPavementRemove() {
    clearPreview();
    help.clear();
    if (WindowManager::hasInstance())
        GUI::Manager::getInstance()->resetCursor();
}

void ActionPavementRemove::installController() {
    auto next = std::make_unique<ActionControllerPoint>(1);
    keepCursor(controller.get(), *next);
    next->onPreview = [this](ActionController& c) { updatePreview(c); };
    setController(std::move(next));
}

void ActionPavementRemove::activate() {
    installController();
    if (WindowManager::hasInstance())
        GUI::Manager::getInstance()->setCursor(GameConfig::getInstance()->getCursorIcon("Building_remove"));
    help = {{helpimage::left, "@pavement_remove@", ""}, {helpimage::right, "@help_action_cancel@", ""}};
}

void ActionPavementRemove::clearPreview() {
    ActionUtils::clearOverlay(ActionRoad::overlayName);
    overlay.clear();
}

void ActionPavementRemove::updatePreview(ActionController& c) {
    clearPreview();
    D3DXVECTOR2 point(0.0f, 0.0f);
    if (!ActionController::pickPoint(c.cursorX, c.cursorY, point))
        point = D3DXVECTOR2(0.0f, 0.0f);
    const CellRect block = blockOf(point.x, point.y);
    for (int32_t y = block.y0; y <= block.y1; ++y)
        for (int32_t x = block.x0; x <= block.x1; ++x)
            CellOverlay::appendCell(overlay, x, y, CellOverlay::red, CellOverlay::layoutWhole);
    if (!overlay.empty())
        ActionUtils::showOverlay(ActionRoad::overlayName, overlay, ActionUtils::gridTexture);
}

bool ActionPavementRemove::process() {
    if (!controller)
        return false;
    if (controller->cancelled) {
        finished = true;
        return false;
    }
    if (!controller->completed)
        return false;
    bool removed = false;
    if (controller->points.size() == 1) {
        const D3DXVECTOR2 point = controller->getWorldPoint(0);
        GameMap* map = GameMap::getInstance();
        LuaMutexGuard lock(*map);
        removed = map->luaCall("removePavementAt", point.x, point.y).toBool(false);
    }
    installController();
    return removed;
}

} // namespace QNL
