#include "game/actions/ActionManager.h"

#include "game/actions/ActionCitizenGame.h"
#include "game/actions/ActionCityGame.h"
#include "game/actions/ActionDefault.h"
#include "game/frame/EventSystem.h"
#include "game/map/GameMap.h"
#include "game/world/Game.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>
#include <engine/core/RandomScope.h>

#include <optional>
#include <string>

namespace QNL {

void ActionManager::setAction(std::unique_ptr<Action> tool) {
    // A null tool or the current one again would leave a freed tool current.
    if (!tool || tool.get() == action.get()) {
        (void)tool.release();
        return;
    }
    // A tool its own step retired comes back (a script put it back): the manager keeps it once.
    for (std::unique_ptr<Action>& retired : retired_)
        if (retired.get() == tool.get())
            (void)retired.release();
    dropCurrent();
    action = std::move(tool);
    action->activate();
    addEvent(17, std::to_string(action->type));
}

void ActionManager::setAction(Action* tool) {
    if (!tool || tool == action.get())
        return;
    // A script's handle outlives the tool it named once the manager deleted that tool.
    if (!Action::isLive(tool)) {
        QLOG(2) << "Error! ActionManager::setAction: the tool was deleted";
        return;
    }
    setAction(std::unique_ptr<Action>(tool));
}

void ActionManager::setDefaultAction() {
    switch (Game::instance().getGameMode()) {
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

void ActionManager::dropCurrent() {
    if (stepRunning_ && action)
        retired_.push_back(std::move(action));
    action.reset();
}

template <class Step> void ActionManager::runStep(Step&& step) {
    if (!action)
        return;
    // A step inside another (a script's call) runs under the outer one's keeping.
    if (stepRunning_) {
        step(*action);
        return;
    }
    Action& running = *action;
    stepRunning_ = true;
    struct Done {
        ActionManager& manager;
        ~Done() {
            manager.stepRunning_ = false;
            manager.retired_.clear();
        }
    } done{*this};
    step(running);
}

void ActionManager::processAction() {
    // An applied tool changes the world (a building's timers, its plants): it draws from the
    // simulation's stream, not from the shared generator that other threads draw from at the
    // same time. The step does not run meanwhile: the frame waits for it before the input.
    std::optional<RandomScope> simulationScope;
    if (GameMap::hasInstance())
        simulationScope.emplace(GameMap::getInstance()->simulationRandom());
    runStep([](Action& tool) {
        if (tool.process() && GameMap::hasInstance())
            GameMap::getInstance()->onActionProcess(tool.type);
    });
    if (action && action->finished)
        setDefaultAction();
}

void ActionManager::updateAction(uint32_t ms) {
    runStep([ms](Action& tool) { tool.update(ms); });
}

void ActionManager::onUpdateSkeleton() {
    runStep([](Action& tool) { tool.onUpdateSkeleton(); });
}

Action* ActionManager::frameUpdate(uint32_t ms, const SourceLocation& at) {
    guardedStep(at, "actionManager updateAction", [&] { updateAction(ms); });
    // The preview may run scripts that replace the tool: it runs as one of the tool's steps.
    guardedStep(at, "getController previewUpdate", [&] {
        runStep([](Action& tool) {
            if (tool.getController())
                tool.getController()->previewUpdate();
        });
    });
    return getAction();
}

} // namespace QNL
