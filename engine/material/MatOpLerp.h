// The material-graph node "Lerp". Writes lerp( <op1>, <op2>, <k>); its output is as wide as its first input.
#pragma once

#include "engine/material/MatOpKind.h"

namespace QNL {

class MatOpLerp : public MatOpKind<MatOpLerp> {
public:
    using MatOpKind::MatOpKind;
    static std::wstring getTypeName() { return L"Lerp"; }
    int inSlotsCount() const override { return 3; }
    int outSlotsCount() const override { return 1; }
    int group() const override { return 4; }
    SlotInfo slotInfo(int slot) const override;
    std::wstring emitCode() override;

private:
    static const SlotInfo inputs[];
    static constexpr int inputCount = 3;
    static const SlotInfo outputs[];
    static constexpr int outputCount = 1;
};

} // namespace QNL
