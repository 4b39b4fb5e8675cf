// The material-graph node "Constant". A scalar constant, val0.
#pragma once

#include "engine/material/MatOpKind.h"

namespace QNL {

class MatOpConstant : public MatOpKind<MatOpConstant> {
public:
    using MatOpKind::MatOpKind;
    static std::wstring getTypeName() { return L"Constant"; }
    int inSlotsCount() const override { return 0; }
    int outSlotsCount() const override { return 1; }
    int group() const override { return static_cast<int>(MatOpGroup::Constant); }
    SlotInfo slotInfo(int slot) const override;
    std::wstring emitCode() override;
};

} // namespace QNL
