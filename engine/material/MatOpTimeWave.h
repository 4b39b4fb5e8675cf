// The material-graph node "TimeWave". A sine of the engine time with period val2 mapped to val0..val1; a
// connection to input 0 adds a phase.
#pragma once

#include "engine/material/MatOpKind.h"

namespace QNL {

class MatOpTimeWave : public MatOpKind<MatOpTimeWave> {
public:
    using MatOpKind::MatOpKind;
    static std::wstring getTypeName() { return L"TimeWave"; }
    int inSlotsCount() const override { return 0; }
    int outSlotsCount() const override { return 5; }
    int group() const override { return 2; }
    SlotInfo slotInfo(int slot) const override;
    std::wstring emitCode() override;

private:
    static constexpr const SlotInfo* inputs = nullptr;
    static constexpr int inputCount = 0;
    static const SlotInfo outputs[];
    static constexpr int outputCount = 5;
};

} // namespace QNL
