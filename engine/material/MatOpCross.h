// The material-graph node "Cross". Writes cross( <vec1> , <vec2> ); its output has 3 components.
#pragma once

#include "engine/material/MatOpKind.h"

namespace QNL {

class MatOpCross : public MatOpKind<MatOpCross> {
public:
    using MatOpKind::MatOpKind;
    static std::wstring getTypeName() { return L"Cross"; }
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
