// The material-graph node "Min". Writes min(<op1>, <op2>); its output is as wide as its first input.
#pragma once

#include "engine/material/MatOpOperator.h"

namespace QNL {

class MatOpMin : public MatOpOperator<MatOpMin> {
public:
    using MatOpOperator::MatOpOperator;
    static std::wstring getTypeName() { return L"Min"; }
    static constexpr SlotText inputs[] = {{0, L"op1", L""}, {0, L"op2", L""}};
    static constexpr SlotText outputs[] = {{0, L"result", L""}};
    static constexpr MatOpOperatorText text{L"min(", L", ", L")"};
};

} // namespace QNL
