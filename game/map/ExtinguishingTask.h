// Sends citizens near burning buildings to put the fire out ("fireFight").
// (Placeholder until its candidates and claims are built: it only marks its start.)
#pragma once

#include "game/map/GameMapTask.h"

namespace QNL {

class ExtinguishingTask : public GameMapTask {
public:
    ExtinguishingTask() : GameMapTask(L"ExtinguishingTask") {}

    void start() override;
    void perform() override;
    std::string getName() const override { return "ExtinguishingTask"; }
};

} // namespace QNL
