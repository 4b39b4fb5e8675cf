// The player's current tool. (Stand-in: the least that the icons over world objects need, the
// current tool's type; the tools themselves come with the action tools.) Type 0 is the city's
// default tool. Main thread only.
#pragma once

#include <engine/core/TheSingleton.h>

namespace QNL {

class ActionManager : public TheSingleton<ActionManager> {
public:
    bool hasCurrentAction() const { return hasAction_; }
    int getCurrentActionType() const { return actionType_; }
    void setCurrentAction(int type) {
        hasAction_ = true;
        actionType_ = type;
    }
    void clearCurrentAction() { hasAction_ = false; }

private:
    bool hasAction_ = false;
    int actionType_ = 0;
};

} // namespace QNL
