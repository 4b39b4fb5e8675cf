// The material-graph node "Mul". op1 * op2: a scalar times a vector is a vector; otherwise the first
// operand's width.
#pragma once

#include "engine/material/MatOpOperator.h"

#include <algorithm>

namespace QNL {

class MatOpMul : public MatOpOperator<MatOpMul> {
public:
    using MatOpOperator::MatOpOperator;
    static std::wstring getTypeName() { return L"Mul"; }
    static constexpr SlotText inputs[] = {{0, L"op1", L""}, {0, L"op2", L""}};
    static constexpr SlotText outputs[] = {{0, L"result", L""}};
    static constexpr MatOpOperatorText text{L"", L" * ", L""};

    int resultDimension() const {
        const int first = dim(0);
        return first == 1 ? std::max(dim(1), 1) : first;
    }
};

} // namespace QNL
