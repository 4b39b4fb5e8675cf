// The material-graph node "ScreenCoord". The pixel's screen position.
#pragma once

#include "engine/material/MatOpKind.h"

namespace QNL {

class MatOpScreenCoord : public MatOpKind<MatOpScreenCoord> {
public:
    using MatOpKind::MatOpKind;
    static std::wstring getTypeName() { return L"ScreenCoord"; }
    int inSlotsCount() const override { return 0; }
    int outSlotsCount() const override { return 3; }
    int group() const override { return 1; }
    SlotInfo slotInfo(int slot) const override;
    std::wstring emitCode() override;

private:
    static constexpr const SlotInfo* inputs = nullptr;
    static constexpr int inputCount = 0;
    static const SlotInfo outputs[];
    static constexpr int outputCount = 3;
};

} // namespace QNL
