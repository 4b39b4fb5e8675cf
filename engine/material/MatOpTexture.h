// The material-graph node "Texture". Samples texture slot m_str ("texSlot<n>") with the linear sampler.
#pragma once

#include "engine/material/MatOpKind.h"

namespace QNL {

class MatOpTexture : public MatOpKind<MatOpTexture> {
public:
    using MatOpKind::MatOpKind;
    static std::wstring getTypeName() { return L"Texture"; }
    int inSlotsCount() const override { return 3; }
    int outSlotsCount() const override { return 5; }
    int group() const override { return 1; }
    SlotInfo slotInfo(int slot) const override;
    std::wstring emitCode() override;

private:
    static const SlotInfo inputs[];
    static constexpr int inputCount = 3;
    static const SlotInfo outputs[];
    static constexpr int outputCount = 5;
};

} // namespace QNL
