// A resource storage with a state machine: the base of buildings and of resource piles. It
// keeps the time spent in the current state, splits the per-tick update into a simulated-time
// hook and a plain per-tick hook, and saves position, id, state and time as the child "gO".
// What the states mean is the subclasses' business.
//
// Threads: the map's update jobs call update once per slice, one worker per object at a time.
#pragma once

#include "game/frame/FSM.h"
#include "game/world/ResourceStorage.h"

#include <cstdint>

namespace QNL {

class GameObject : public ResourceStorage, public FSM<unsigned int, unsigned int, 1> {
public:
    using StateMachine = FSM<unsigned int, unsigned int, 1>;

    GameObject(ObjectUID uid, std::string luaClassName);
    ~GameObject() override;

    // Reads the child "gO": position and id, then state and time.
    void load(const pugi::xml_node& node) override;
    // Appends "gO" with "x", "y", "u", "st" (time in state) and "s" (state).
    void save(pugi::xml_node& node) const override;
    // A first step that is not 0 advances the time in state and runs doGameUpdate; a second
    // step that is not 0 runs doUpdate.
    void update(uint64_t gameStep, uint64_t step) override;

    // Restores state and time from the child "gO" without running a handler.
    virtual void loadState(const pugi::xml_node& node);
    virtual void doGameUpdate(uint64_t) {}
    virtual void doUpdate(uint64_t) {}
    // Runs after every entry into a state, once the time in state is back at 0.
    virtual void onStateEnter(StateNotification) {}

    unsigned int getState() const { return getCurrentState(); }
    uint64_t getTimeInState() const { return timeInState; }

protected:
    uint64_t timeInState = 0;

private:
    void onEnterState(StateNotification notification);
};

} // namespace QNL
