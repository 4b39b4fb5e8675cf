// Gives construction sites their builders.
// (Placeholder until its candidates and claims are built: it only marks its start.)
#pragma once

#include "game/map/GameMapTask.h"

namespace QNL {

class FindBuilderTask : public GameMapTask {
public:
    FindBuilderTask() : GameMapTask(L"FindBuilderTask") {}

    void start() override;
    void perform() override;
    std::string getName() const override { return "FindBuilderTask"; }
};

} // namespace QNL
