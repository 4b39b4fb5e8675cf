// The material-graph node "Clamp". clamp(val, min, max); min defaults to 0, max to 1.
#pragma once

#include "engine/material/MatOpSlots.h"

namespace QNL {

class MatOpClamp : public MatOpSlots<MatOpClamp, MatOpGroup::Math> {
public:
    using MatOpSlots::MatOpSlots;
    static std::wstring getTypeName() { return L"Clamp"; }
    static constexpr SlotText inputs[] = {{0, L"val", L""}, {0, L"min", L""}, {0, L"max", L""}};
    static constexpr SlotText outputs[] = {{0, L"resut", L""}};
    std::wstring emitCode() override;
};

} // namespace QNL
