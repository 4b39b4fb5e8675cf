// The material-graph node "Exp2". Writes exp2(<op>); its output is as wide as its first input.
#pragma once

#include "engine/material/MatOp.h"

namespace QNL {

class MatOpExp2 : public MatOp {
public:
    using MatOp::MatOp;
    static MatOp* create(MaterialSheme* owner, float x, float y);
    static std::wstring getTypeName() { return L"Exp2"; }

    std::wstring typeName() const override { return getTypeName(); }
    int inSlotsCount() const override { return 1; }
    int outSlotsCount() const override { return 1; }
    int group() const override { return 4; }
    SlotInfo slotInfo(int slot) const override;
    std::wstring emitCode() override;

private:
    static const SlotInfo inputs[];
    static constexpr int inputCount = 1;
    static const SlotInfo outputs[];
    static constexpr int outputCount = 1;
};

} // namespace QNL
