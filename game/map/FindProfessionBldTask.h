// Gives citizens with a work role and no work building the nearest building of their profession.
// (Placeholder until its candidates and claims are built: it only marks its start.)
#pragma once

#include "game/map/GameMapTask.h"

namespace QNL {

class FindProfessionBldTask : public GameMapTask {
public:
    FindProfessionBldTask() : GameMapTask(L"FindProfessionBldTask") {}

    void start() override;
    void perform() override;
    std::string getName() const override { return "FindProfessionBldTask"; }
};

} // namespace QNL
