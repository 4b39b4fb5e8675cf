// The material-graph node "Panner". Texture coordinates moved by (val0, val1) per unit of time.
#pragma once

#include "engine/material/MatOpKind.h"

namespace QNL {

class MatOpPanner : public MatOpKind<MatOpPanner> {
public:
    using MatOpKind::MatOpKind;
    static std::wstring getTypeName() { return L"Panner"; }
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
