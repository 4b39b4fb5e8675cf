// The material-graph node "MaterialParams". The current material's parameter vector.
#pragma once

#include "engine/material/MatOpKind.h"

namespace QNL {

class MatMaterialParams : public MatOpKind<MatMaterialParams> {
public:
    using MatOpKind::MatOpKind;
    static std::wstring getTypeName() { return L"MaterialParams"; }
    int inSlotsCount() const override { return 0; }
    int outSlotsCount() const override { return 5; }
    int group() const override { return 1; }
    SlotInfo slotInfo(int slot) const override;
    std::wstring emitCode() override;

private:
    static constexpr const SlotInfo* inputs = nullptr;
    static constexpr int inputCount = 0;
    static const SlotInfo outputs[];
    static constexpr int outputCount = 5;
};

} // namespace QNL
