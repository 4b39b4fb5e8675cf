// The material-graph node "Constant3". A float3 constant, val0 to val2.
#pragma once

#include "engine/material/MatOpKind.h"

namespace QNL {

class MatOpConstant3Vector : public MatOpKind<MatOpConstant3Vector> {
public:
    using MatOpKind::MatOpKind;
    static std::wstring getTypeName() { return L"Constant3"; }
    int inSlotsCount() const override { return 0; }
    int outSlotsCount() const override { return 4; }
    int group() const override { return 3; }
    SlotInfo slotInfo(int slot) const override;
    std::wstring emitCode() override;
};

} // namespace QNL
