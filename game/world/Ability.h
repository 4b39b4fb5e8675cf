// A named ability of the map with a cooldown: ready at first, used up by an activation and
// ready again once its period has passed. (Stand-in: the least that the ability keys need:
// the ready flag, prepare and activate; the script kind, sounds and the cooldown update
// come with the world objects.) Main thread only.
#pragma once

#include <plat/d3dx.h>

#include <cstdint>
#include <string>

namespace QNL {

class Ability {
public:
    Ability(const std::string& name, const std::string& sound, uint32_t period, float radius);
    virtual ~Ability();
    Ability(const Ability&) = delete;
    Ability& operator=(const Ability&) = delete;

    // True when the key press was taken as a preparation step; the base takes none.
    virtual bool prepare(const D3DXVECTOR3& target);
    // Uses the ability when it is ready: clears the ready flag, restarts the cooldown and
    // posts event 18 with the name. False when it was not ready.
    virtual bool activate(const D3DXVECTOR3& target);

    std::string getName() const { return name; }
    bool isReady() const { return state; }

    std::string name;
    std::string sound;
    uint32_t period = 0;
    uint32_t elapsed = 0;
    float radius = 0.0f;
    // Ready.
    bool state = true;
};

} // namespace QNL
