// The material-graph node "Constant4". A float4 constant, val0 to val3.
#pragma once

#include "engine/material/MatOp.h"

namespace QNL {

class MatOpConstant4Vector : public MatOp {
public:
    using MatOp::MatOp;
    static MatOp* create(MaterialSheme* owner, float x, float y);
    static std::wstring getTypeName() { return L"Constant4"; }

    std::wstring typeName() const override { return getTypeName(); }
    int inSlotsCount() const override { return 0; }
    int outSlotsCount() const override { return 5; }
    int group() const override { return 3; }
    SlotInfo slotInfo(int slot) const override;
    std::wstring emitCode() override;
};

} // namespace QNL
