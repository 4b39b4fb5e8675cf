// The material-graph node "Step". Writes step(<op1>, <op2>); its output is as wide as its first input.
#pragma once

#include "engine/material/MatOpOperator.h"

namespace QNL {

class MatOpStep : public MatOpOperator<MatOpStep> {
public:
    using MatOpOperator::MatOpOperator;
    static std::wstring getTypeName() { return L"Step"; }
    static constexpr SlotText inputs[] = {{0, L"op1", L""}, {0, L"op2", L""}};
    static constexpr SlotText outputs[] = {{0, L"resut", L""}};
    static constexpr MatOpOperatorText text{L"step(", L", ", L")"};
};

} // namespace QNL
