// Gives citizens with a work role and no work building a built, unpaused building of their
// profession with room for a worker, shortest way first; each building gets at most one new
// worker per pass. "builder" is left to the builder tasks.
#pragma once

#include "game/map/GameMapTask.h"

namespace QNL {

class FindProfessionBldTask : public GameMapTask {
public:
    FindProfessionBldTask() : GameMapTask(L"FindProfessionBldTask") {}

    void start() override;
    void perform() override;
    std::string getName() const override { return "FindProfessionBldTask"; }

    static constexpr uint32_t maxPaths = 100;
};

} // namespace QNL
