// The material-graph node "Time". The engine time in milliseconds.
#pragma once

#include "engine/material/MatOpKind.h"

namespace QNL {

class MatOpTime : public MatOpKind<MatOpTime> {
public:
    using MatOpKind::MatOpKind;
    static std::wstring getTypeName() { return L"Time"; }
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
