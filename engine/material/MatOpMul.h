// The material-graph node "Mul". op1 * op2: a scalar times a vector is a vector; otherwise the first
// operand's width.
#pragma once

#include "engine/material/MatOpKind.h"

namespace QNL {

class MatOpMul : public MatOpKind<MatOpMul> {
public:
    using MatOpKind::MatOpKind;
    static std::wstring getTypeName() { return L"Mul"; }
    int inSlotsCount() const override { return 2; }
    int outSlotsCount() const override { return 1; }
    int group() const override { return 4; }
    int slotDimension(int slot) const override;
    SlotInfo slotInfo(int slot) const override;
    std::wstring emitCode() override;

private:
    static const SlotInfo inputs[];
    static constexpr int inputCount = 2;
    static const SlotInfo outputs[];
    static constexpr int outputCount = 1;
};

} // namespace QNL
