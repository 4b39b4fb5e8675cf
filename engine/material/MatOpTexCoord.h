// The material-graph node "TexCoord". Both texture coordinate pairs, optionally offset.
#pragma once

#include "engine/material/MatOpKind.h"

namespace QNL {

class MatOpTexCoord : public MatOpKind<MatOpTexCoord> {
public:
    using MatOpKind::MatOpKind;
    static std::wstring getTypeName() { return L"TexCoord"; }
    int inSlotsCount() const override { return 1; }
    int outSlotsCount() const override { return 3; }
    int group() const override { return 1; }
    SlotInfo slotInfo(int slot) const override;
    std::wstring emitCode() override;

private:
    static const SlotInfo inputs[];
    static constexpr int inputCount = 1;
    static const SlotInfo outputs[];
    static constexpr int outputCount = 3;
};

} // namespace QNL
