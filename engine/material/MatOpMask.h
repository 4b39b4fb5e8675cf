// The material-graph node "Mask". Passes its source on and offers its components; the outputs follow the
// source's width.
#pragma once

#include "engine/material/MatOpKind.h"

namespace QNL {

class MatOpMask : public MatOpKind<MatOpMask> {
public:
    using MatOpKind::MatOpKind;
    static std::wstring getTypeName() { return L"Mask"; }
    int inSlotsCount() const override { return 1; }
    int outSlotsCount() const override;
    int group() const override { return static_cast<int>(MatOpGroup::Constant); }
    SlotInfo slotInfo(int slot) const override;
    std::wstring emitCode() override;
};

} // namespace QNL
