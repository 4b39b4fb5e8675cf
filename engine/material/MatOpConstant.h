// The material-graph node "Constant". A scalar constant, val0.
#pragma once

#include "engine/material/MatOp.h"

namespace QNL {

class MatOpConstant : public MatOp {
public:
    using MatOp::MatOp;
    static MatOp* create(MaterialSheme* owner, float x, float y);
    static std::wstring getTypeName() { return L"Constant"; }

    std::wstring typeName() const override { return getTypeName(); }
    int inSlotsCount() const override { return 0; }
    int outSlotsCount() const override { return 1; }
    int group() const override { return 3; }
    SlotInfo slotInfo(int slot) const override;
    std::wstring emitCode() override;
};

} // namespace QNL
