// The material-graph node "DeriveNormalZ". A unit normal rebuilt from its x and y.
#pragma once

#include "engine/material/MatOpKind.h"

namespace QNL {

class MatOpDeriveNormalZ : public MatOpKind<MatOpDeriveNormalZ> {
public:
    using MatOpKind::MatOpKind;
    static std::wstring getTypeName() { return L"DeriveNormalZ"; }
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
