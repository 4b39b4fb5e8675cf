// Sends labourers near damaged buildings to repair them ("repair").
// (Placeholder until its candidates and claims are built: it only marks its start.)
#pragma once

#include "game/map/GameMapTask.h"

namespace QNL {

class RepairTask : public GameMapTask {
public:
    RepairTask() : GameMapTask(L"RepairTask") {}

    void start() override;
    void perform() override;
    std::string getName() const override { return "RepairTask"; }
};

} // namespace QNL
