// The material-graph node "Append". Joins the connected inputs into one vector whose width is the sum of
// theirs.
#pragma once

#include "engine/material/MatOpKind.h"

namespace QNL {

class MatOpAppend : public MatOpKind<MatOpAppend> {
public:
    using MatOpKind::MatOpKind;
    static std::wstring getTypeName() { return L"Append"; }
    int inSlotsCount() const override { return 4; }
    int outSlotsCount() const override { return 1; }
    int group() const override { return 4; }
    int slotDimension(int slot) const override;
    SlotInfo slotInfo(int slot) const override;
    std::wstring emitCode() override;

private:
    static const SlotInfo inputs[];
    static constexpr int inputCount = 4;
    static const SlotInfo outputs[];
    static constexpr int outputCount = 1;
};

} // namespace QNL
