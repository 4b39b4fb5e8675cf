// Each slice: one free resource pile is offered to the nearest available labourers' "transferResourceOut".
// (Placeholder until its candidates and claims are built: it only marks its start.)
#pragma once

#include "game/map/GameMapTask.h"

namespace QNL {

class TransportResourceTask : public GameMapTask {
public:
    TransportResourceTask() : GameMapTask(L"TransportResourceTask") {}

    void start() override;
    void perform() override;
    std::string getName() const override { return "TransportResourceTask"; }
};

} // namespace QNL
