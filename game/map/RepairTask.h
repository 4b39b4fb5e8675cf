// Sends labourers near damaged buildings to repair them ("repair"). Every reachable citizen
// that is still free is sent, shortest way first, to a free "Build_" pivot of its building.
#pragma once

#include "game/map/GameMapTask.h"

#include <string>

namespace QNL {

class RepairTask : public GameMapTask {
public:
    RepairTask() : GameMapTask(L"RepairTask") {}

    void start() override;
    void perform() override;
    std::string getName() const override { return "RepairTask"; }

    // Pairs every labourer (teenagers too) with each damaged building within the repair
    // radius that has a free "Build_" pivot for it; true when a path was asked.
    bool initTask(const Buildings& damaged);
};

} // namespace QNL
