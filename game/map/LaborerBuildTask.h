// Sends labourers to a construction site that lacks or holds too much material.
// (Placeholder until its candidates and claims are built: it only marks its start.)
#pragma once

#include "game/map/GameMapTask.h"

namespace QNL {

class LaborerBuildTask : public GameMapTask {
public:
    LaborerBuildTask() : GameMapTask(L"LaborerBuildTask") {}

    void start() override;
    void perform() override;
    std::string getName() const override { return "LaborerBuildTask"; }
};

} // namespace QNL
