// The material-graph node "Panner". Texture coordinates moved by (val0, val1) per unit of time.
#pragma once

#include "engine/material/MatOpSlots.h"

namespace QNL {

class MatOpPanner : public MatOpSlots<MatOpPanner, MatOpGroup::Math> {
public:
    using MatOpSlots::MatOpSlots;
    static std::wstring getTypeName() { return L"Panner"; }
    static constexpr SlotText inputs[] = {{0, L"tc", L""}, {0, L"time", L""}};
    static constexpr SlotText outputs[] = {{2, L"result", L""}};
    std::wstring emitCode() override;
};

} // namespace QNL
