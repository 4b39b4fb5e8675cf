// The material-graph node "Step". Writes step(<op1>, <op2>); its output is as wide as its first input.
#pragma once

#include "engine/material/MatOpKind.h"

namespace QNL {

class MatOpStep : public MatOpKind<MatOpStep> {
public:
    using MatOpKind::MatOpKind;
    static std::wstring getTypeName() { return L"Step"; }
    int inSlotsCount() const override { return 2; }
    int outSlotsCount() const override { return 1; }
    int group() const override { return 4; }
    SlotInfo slotInfo(int slot) const override;
    std::wstring emitCode() override;

private:
    static const SlotInfo inputs[];
    static constexpr int inputCount = 2;
    static const SlotInfo outputs[];
    static constexpr int outputCount = 1;
};

} // namespace QNL
