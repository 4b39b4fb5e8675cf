// The material-graph node "Constant4". A float4 constant, val0 to val3.
#pragma once

#include "engine/material/MatOpKind.h"

namespace QNL {

class MatOpConstant4Vector : public MatOpKind<MatOpConstant4Vector> {
public:
    using MatOpKind::MatOpKind;
    static std::wstring getTypeName() { return L"Constant4"; }
    int inSlotsCount() const override { return 0; }
    int outSlotsCount() const override { return 5; }
    int group() const override { return 3; }
    SlotInfo slotInfo(int slot) const override;
    std::wstring emitCode() override;
};

} // namespace QNL
