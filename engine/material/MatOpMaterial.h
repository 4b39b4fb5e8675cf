// The material-graph node "Material". The scheme's output node: its inputs are the material parameters; it
// writes no code of its own.
#pragma once

#include "engine/material/MatOpKind.h"

namespace QNL {

class MatOpMaterial : public MatOpKind<MatOpMaterial> {
public:
    using MatOpKind::MatOpKind;
    static std::wstring getTypeName() { return L"Material"; }
    int inSlotsCount() const override { return 7; }
    int outSlotsCount() const override { return 0; }
    int group() const override { return 0; }
    SlotInfo slotInfo(int slot) const override;
    std::wstring emitCode() override;

private:
    static const SlotInfo inputs[];
    static constexpr int inputCount = 7;
    static constexpr const SlotInfo* outputs = nullptr;
    static constexpr int outputCount = 0;
};

} // namespace QNL
