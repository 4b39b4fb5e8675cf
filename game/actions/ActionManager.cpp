#include "game/actions/ActionManager.h"

#include "game/actions/ActionCitizenGame.h"
#include "game/actions/ActionCityGame.h"
#include "game/actions/ActionDefault.h"
#include "game/frame/EventSystem.h"
#include "game/world/Game.h"

#include <string>

namespace QNL {

void ActionManager::setAction(std::unique_ptr<Action> tool) {
    action.reset();
    action = std::move(tool);
    if (!action)
        return;
    action->activate();
    addEvent(17, std::to_string(action->type));
}

void ActionManager::setDefaultAction() {
    switch (Game::instance().gameMode) {
    case GAME_MODE_CITY:
        setAction(std::make_unique<ActionCityGame>());
        break;
    case GAME_MODE_CITIZEN:
        setAction(std::make_unique<ActionCitizenGame>());
        break;
    case GAME_MODE_SCRIPT:
        setAction(std::make_unique<ActionDefault>());
        break;
    default:
        break;
    }
}

void ActionManager::processAction() {
    if (!action)
        return;
    action->process();
    if (action && action->finished)
        setDefaultAction();
}

void ActionManager::updateAction(uint32_t ms) {
    if (action)
        action->update(ms);
}

} // namespace QNL
