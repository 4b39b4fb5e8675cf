// The material-graph node "Constant2". A float2 constant, val0 and val1.
#pragma once

#include "engine/material/MatOpKind.h"

namespace QNL {

class MatOpConstant2Vector : public MatOpKind<MatOpConstant2Vector> {
public:
    using MatOpKind::MatOpKind;
    static std::wstring getTypeName() { return L"Constant2"; }
    int inSlotsCount() const override { return 0; }
    int outSlotsCount() const override { return 3; }
    int group() const override { return 3; }
    SlotInfo slotInfo(int slot) const override;
    std::wstring emitCode() override;
};

} // namespace QNL
