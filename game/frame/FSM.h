// The state machine of game objects and of the game flow: a table of transitions
// {from, to, signal}, one current state, and handler lists that run when a state is left and
// entered.
//
// Every handler list holds general function objects first, then member-function handlers
// under shared ownership; all get the same notification. A transition runs the first global
// exit list, the old state's exit lists, the second global exit list, stores the new state,
// then the first global enter list, the new state's enter lists, the second and the third
// global enter lists. A signal without a transition is fatal: the table is logged and the
// program stops.
//
// Threads: no lock of its own. The game flow's signals (the main thread, scripts on workers,
// the level threads) hold the game flow's lock (GameFlow); the state word is read with acquire
// and written with release ordering, so what a level thread wrote before its last signal is
// seen by whoever reads the new state.
// The table and the handler lists are filled before use and never change afterwards.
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
    static_assert(sizeof(State) == 4, "the state is one 32-bit word");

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

    struct Transition {
        State from;
        State to;
        Signal signal;
    };

    FSM() = default;
    virtual ~FSM() = default;

    State getCurrentState() const { return __atomic_load_n(&state, __ATOMIC_ACQUIRE); }
    // The state word itself (scripts see the game flow's through it).
    State& currentStateRef() { return state; }
    // Sets the state without running a handler (a load restores it this way).
    void setCurrentState(State value) { __atomic_store_n(&state, value, __ATOMIC_RELEASE); }

    void addTransition(State from, Signal signal, State to) { transitions.push_back({from, to, signal}); }
    const std::vector<Transition>& getTransitions() const { return transitions; }

    // Follows the first registered transition of the signal from the current state and
    // returns true. Without one: logs the table and stops the program.
    bool signal(Signal sig) {
        const State from = getCurrentState();
        for (const Transition& t : transitions) {
            if (t.from == from && t.signal == sig) {
                return applyTransition(t);
            }
        }
        logUndefined(from, sig);
        stopProgram();
    }
    // Leaves the current state and enters the transition's target, running every exit and
    // enter handler; always true.
    bool applyTransition(const Transition& t) {
        const State to = t.to;
        const StateNotification n{this, &state};
        globalExit[0].run(n);
        runState(exitHandlers, getCurrentState(), n);
        globalExit[1].run(n);
        setCurrentState(to);
        globalEnter[0].run(n);
        runState(enterHandlers, getCurrentState(), n);
        globalEnter[1].run(n);
        globalEnter[2].run(n);
        return true;
    }

    // Global lists: enter 0..2 (enter, post-enter, change), exit 0..1 (exit, post-exit).
    HandlerList globalEnter[3];
    HandlerList globalExit[2];
    std::map<State, HandlerList> enterHandlers;
    std::map<State, HandlerList> exitHandlers;

protected:
    State state{};

private:
    static void runState(const std::map<State, HandlerList>& lists, State state, StateNotification n) {
        auto it = lists.find(state);
        if (it != lists.end())
            it->second.run(n);
    }

    // The dump of an undefined signal: the table in registration order, then the error.
    void logUndefined(State from, Signal sig) const {
        QLOG(0) << "Transitions:";
        for (const Transition& t : transitions)
            QLOG(0) << "From: " << t.from << ", to: " << t.to << ", by signal: " << t.signal;
        QLOG(3) << "FSM error! Curr State=" << from << " Signal=" << sig;
        QLOG(3) << "FSM error!";
    }

    std::vector<Transition> transitions;
};

} // namespace QNL
