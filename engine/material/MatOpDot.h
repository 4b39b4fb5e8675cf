// The material-graph node "Dot". Writes dot( <vec1> , <vec2> ); its output has 1 component.
#pragma once

#include "engine/material/MatOpKind.h"

namespace QNL {

class MatOpDot : public MatOpKind<MatOpDot> {
public:
    using MatOpKind::MatOpKind;
    static std::wstring getTypeName() { return L"Dot"; }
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
