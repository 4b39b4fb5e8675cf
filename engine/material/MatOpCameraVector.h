// The material-graph node "CameraVector". The camera vector.
#pragma once

#include "engine/material/MatOpKind.h"

namespace QNL {

class MatOpCameraVector : public MatOpKind<MatOpCameraVector> {
public:
    using MatOpKind::MatOpKind;
    static std::wstring getTypeName() { return L"CameraVector"; }
    int inSlotsCount() const override { return 0; }
    int outSlotsCount() const override { return 1; }
    int group() const override { return 2; }
    SlotInfo slotInfo(int slot) const override;
    std::wstring emitCode() override;

private:
    static constexpr const SlotInfo* inputs = nullptr;
    static constexpr int inputCount = 0;
    static const SlotInfo outputs[];
    static constexpr int outputCount = 1;
};

} // namespace QNL
