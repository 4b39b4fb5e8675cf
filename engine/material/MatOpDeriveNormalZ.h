// The material-graph node "DeriveNormalZ". A unit normal rebuilt from its x and y.
#pragma once

#include "engine/material/MatOpSlots.h"

namespace QNL {

class MatOpDeriveNormalZ : public MatOpSlots<MatOpDeriveNormalZ, MatOpGroup::Math> {
public:
    using MatOpSlots::MatOpSlots;
    static std::wstring getTypeName() { return L"DeriveNormalZ"; }
    static constexpr SlotText inputs[] = {{2, L"xy", L""}};
    static constexpr SlotText outputs[] = {{3, L"xyz", L""}};
    std::wstring emitCode() override;
};

} // namespace QNL
