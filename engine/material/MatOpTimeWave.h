// The material-graph node "TimeWave". A sine of the engine time with period val2 mapped to val0..val1; a
// connection to input 0 adds a phase.
#pragma once

#include "engine/material/MatOpSlots.h"

namespace QNL {

class MatOpTimeWave : public MatOpSlots<MatOpTimeWave, MatOpGroup::View> {
public:
    using MatOpSlots::MatOpSlots;
    static std::wstring getTypeName() { return L"TimeWave"; }
    static constexpr SlotText outputs[] = {
        {4, L"wave", L""}, {1, L"min", L"x"}, {1, L"max", L"y"}, {1, L"period", L"z"}, {1, L"wave", L"w"}};
    std::wstring emitCode() override;
};

} // namespace QNL
