// Sends citizens near burning buildings to put the fire out ("fireFight"), while a barn near
// the first fire holds water. Every reachable citizen that is still free is sent, shortest way
// first, to a free "Build_" pivot of its building.
#pragma once

#include "game/map/GameMapTask.h"

#include <string>

namespace QNL {

class ExtinguishingTask : public GameMapTask {
public:
    ExtinguishingTask() : GameMapTask(L"ExtinguishingTask") {}

    void start() override;
    void perform() override;
    std::string getName() const override { return "ExtinguishingTask"; }

    // Pairs every teenager or adult that is free with each burning building within the
    // extinguishing radius that has a free "Build_" pivot for it; true when a path was asked.
    bool initTask(const Buildings& burning);
};

} // namespace QNL
