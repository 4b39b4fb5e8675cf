// The state machine of game objects and of the game flow: states, signals, transitions and the
// handlers that run on leaving and entering states. (Stand-in: the least that game objects and
// the game flow need.)
//
// Every handler list holds general function objects first, then member-function handlers
// under shared ownership; all get the same notification. A transition runs the first global
// exit list, the old state's exit lists, the second global exit list, stores the new state,
// then the first global enter list, the new state's enter lists, the second and the third
// global enter lists. No lock: the owner's thread drives it.
#pragma once

#include "engine/core/Log.h"
#include "engine/lua/FuncPtrClass.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace QNL {

template <class State, class Signal, int Tag>
class FSM {
public:
    // What every handler receives: the machine and its current-state field (the old state
    // while leaving, the new one while entering).
    struct StateNotification {
        FSM* machine;
        const State* state;
    };

    struct HandlerList {
        std::vector<std::function<void(StateNotification)>> functions;
        std::vector<std::shared_ptr<BaseFunctionPointer<void, StateNotification>>> handlers;

        void run(StateNotification n) const {
            for (const auto& f : functions)
                f(n);
            for (const auto& h : handlers)
                h->invoke(n);
        }
    };

    FSM() = default;
    virtual ~FSM() = default;

    State getCurrentState() const { return currentState; }
    State& currentStateRef() { return currentState; }
    // Sets the state without running a handler (a load restores it this way).
    void setCurrentState(State state) { currentState = state; }

    void addTransition(State from, Signal signal, State to) {
        transitions[{from, signal}] = to;
        transitionList.push_back({from, to, signal});
    }
    // Follows the first registered transition of the signal from the current state; without
    // one it logs the state, the signal and every transition and returns false.
    bool signal(Signal sig) {
        for (const Transition& t : transitionList) {
            if (t.from == currentState && t.signal == sig) {
                changeState(t.to);
                return true;
            }
        }
        QLOG(3) << "FSM error! Curr State=" << currentState << " Signal=" << sig;
        QLOG(3) << "Transitions:";
        for (const Transition& t : transitionList)
            QLOG(3) << "From: " << t.from << ", to: " << t.to << ", by signal: " << t.signal;
        return false;
    }
    // Follows the transition of the signal from the current state; false when there is none.
    bool processSignal(Signal signal) {
        auto it = transitions.find({currentState, signal});
        if (it == transitions.end())
            return false;
        changeState(it->second);
        return true;
    }
    // Leaves the current state and enters state, running every exit and enter handler.
    void changeState(State state) {
        const StateNotification n{this, &currentState};
        globalExit[0].run(n);
        runState(exitHandlers, currentState, n);
        globalExit[1].run(n);
        currentState = state;
        globalEnter[0].run(n);
        runState(enterHandlers, currentState, n);
        globalEnter[1].run(n);
        globalEnter[2].run(n);
    }

    // Global lists: enter 0..2, exit 0..1.
    HandlerList globalEnter[3];
    HandlerList globalExit[2];
    std::map<State, HandlerList> enterHandlers;
    std::map<State, HandlerList> exitHandlers;

    // The transitions in registration order.
    struct Transition {
        State from;
        State to;
        Signal signal;
    };
    const std::vector<Transition>& getTransitions() const { return transitionList; }

protected:
    State currentState{};

private:
    static void runState(const std::map<State, HandlerList>& lists, State state, StateNotification n) {
        auto it = lists.find(state);
        if (it != lists.end())
            it->second.run(n);
    }

    std::map<std::pair<State, Signal>, State> transitions;
    std::vector<Transition> transitionList;
};

} // namespace QNL
