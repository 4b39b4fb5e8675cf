// The material-graph node "SceneDepth". The scene depth under the pixel.
#pragma once

#include "engine/material/MatOpKind.h"

namespace QNL {

class MatOpSceneDepth : public MatOpKind<MatOpSceneDepth> {
public:
    using MatOpKind::MatOpKind;
    static std::wstring getTypeName() { return L"SceneDepth"; }
    int inSlotsCount() const override { return 0; }
    int outSlotsCount() const override { return 1; }
    int group() const override { return 1; }
    SlotInfo slotInfo(int slot) const override;
    std::wstring emitCode() override;

private:
    static constexpr const SlotInfo* inputs = nullptr;
    static constexpr int inputCount = 0;
    static const SlotInfo outputs[];
    static constexpr int outputCount = 1;
};

} // namespace QNL
