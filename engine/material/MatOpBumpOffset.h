// The material-graph node "BumpOffset". Parallax offset of texture coordinates along the view vector; needs
// local2view (USE_TEXTURES).
#pragma once

#include "engine/material/MatOpKind.h"

namespace QNL {

class MatOpBumpOffset : public MatOpKind<MatOpBumpOffset> {
public:
    using MatOpKind::MatOpKind;
    static std::wstring getTypeName() { return L"BumpOffset"; }
    int inSlotsCount() const override { return 2; }
    int outSlotsCount() const override { return 1; }
    int group() const override { return 2; }
    SlotInfo slotInfo(int slot) const override;
    std::wstring emitCode() override;

private:
    static const SlotInfo inputs[];
    static constexpr int inputCount = 2;
    static const SlotInfo outputs[];
    static constexpr int outputCount = 1;
};

} // namespace QNL
