#include "game/world/Ability.h"

#include "game/config/DiscoveryConfig.h"
#include "game/frame/EventSystem.h"
#include "game/map/GameMap.h"
#include "game/script/LuaGlobalFuncs.h"
#include "game/world/Game.h"

#include <engine/core/Guarded.h>

#include <sstream>

namespace QNL {

namespace {

// The ability event announces the ability by name.
constexpr int abilityEventId = 18;

} // namespace

Ability::Ability(std::string abilityName, std::string soundName, uint32_t periodMs, float abilityRadius)
    : PeriodicNotifier(periodMs), name(std::move(abilityName)), radius(abilityRadius), sound(std::move(soundName)) {}

bool Ability::prepare(const D3DXVECTOR3&) {
    return false;
}

bool Ability::activate(const D3DXVECTOR3&) {
    if (!consume())
        return false;
    playSound2D(sound);
    std::ostringstream text;
    text << name;
    addEvent(abilityEventId, text.str());
    return true;
}

AbilityScript::AbilityScript(const AbilityConfig& config)
    : Ability(config.name, config.sound, static_cast<uint32_t>(config.timeout), config.radius),
      activateFunction(config.scriptFuncName), prepareFunction(config.prepareScriptName) {}

bool AbilityScript::prepare(const D3DXVECTOR3& target) {
    if (prepareFunction.empty())
        return false;
    guardedStep(QNL_HERE, "AbilityScript.prepare", [&] {
        GameMap::getInstance()->useAbility(prepareFunction, Game::instance().getWorkerControlled(), target, radius,
                                           this);
    });
    return true;
}

bool AbilityScript::activate(const D3DXVECTOR3& target) {
    if (activateFunction.empty())
        return false;
    bool activated = false;
    guardedStep(QNL_HERE, "AbilityScript.activate", [&] {
        if (!Ability::activate(target))
            return;
        GameMap::getInstance()->useAbility(activateFunction, Game::instance().getWorkerControlled(), target, radius,
                                           this);
        activated = true;
    });
    return activated;
}

} // namespace QNL
