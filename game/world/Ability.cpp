#include "game/world/Ability.h"

#include "game/frame/EventSystem.h"

namespace QNL {

Ability::Ability(const std::string& name, const std::string& sound, uint32_t period, float radius)
    : name(name), sound(sound), period(period), radius(radius) {}

Ability::~Ability() = default;

bool Ability::prepare(const D3DXVECTOR3&) {
    return false;
}

bool Ability::activate(const D3DXVECTOR3&) {
    if (!state)
        return false;
    state = false;
    elapsed = 0;
    addEvent(18, name);
    return true;
}

} // namespace QNL
