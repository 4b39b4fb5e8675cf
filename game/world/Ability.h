// A special action the player triggers: ready at first; activating it spends the readiness,
// plays its sound, posts the game event 18 with its name, and (AbilityScript) runs a script
// method of the map; it is ready again after its timeout of game time.
//
// Threads: the map's update advances the timer on the simulation thread; prepare and
// activate come from the hot keys and tools on the main thread. No lock.
#pragma once

#include "game/world/PeriodicNotifier.h"

#include <engine/lua/ILuaClass.h>

#include <plat/d3dx.h>

#include <string>

namespace QNL {

struct AbilityConfig;

class Ability : public ILuaClass, public PeriodicNotifier {
public:
    Ability(std::string name, std::string sound, uint32_t period, float radius);

    std::string getLuaClassName() const override { return "Ability"; }
    // Nothing to prepare: false.
    virtual bool prepare(const D3DXVECTOR3& target);
    // Spends the readiness, plays the sound and posts event 18; false when not ready.
    virtual bool activate(const D3DXVECTOR3& target);

    // Takes the state and timer values of a saved ability as they are, without notifying.
    void restoreState(bool savedState, uint32_t timer) { restore(savedState, timer); }

    std::string getName() const { return name; }
    float getRadius() const { return radius; }
    const std::string& getSound() const { return sound; }

protected:
    std::string name;
    float radius;
    std::string sound;
};

// An ability whose work is done by two script methods of the map.
class AbilityScript : public Ability {
public:
    explicit AbilityScript(const AbilityConfig& config);

    // Runs the prepare method; false when there is none.
    bool prepare(const D3DXVECTOR3& target) override;
    // Spends the readiness and runs the activate method; false when there is none or the
    // ability is not ready.
    bool activate(const D3DXVECTOR3& target) override;

    const std::string& getActivateFunction() const { return activateFunction; }
    const std::string& getPrepareFunction() const { return prepareFunction; }

private:
    std::string activateFunction;
    std::string prepareFunction;
};

} // namespace QNL
