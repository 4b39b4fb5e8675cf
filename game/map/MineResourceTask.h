// Each slice: one marked resource source goes to the nearest available labourer's "mineSource".
// (Placeholder until its candidates and claims are built: it only marks its start.)
#pragma once

#include "game/map/GameMapTask.h"

namespace QNL {

class MineResourceTask : public GameMapTask {
public:
    MineResourceTask() : GameMapTask(L"MineResourceTask") {}

    void start() override;
    void perform() override;
    std::string getName() const override { return "MineResourceTask"; }
};

} // namespace QNL
