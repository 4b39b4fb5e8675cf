// The material-graph node "Lerp". Writes lerp( <op1>, <op2>, <k>); its output is as wide as its first input.
#pragma once

#include "engine/material/MatOpOperator.h"

namespace QNL {

class MatOpLerp : public MatOpOperator<MatOpLerp> {
public:
    using MatOpOperator::MatOpOperator;
    static std::wstring getTypeName() { return L"Lerp"; }
    static constexpr SlotText inputs[] = {{0, L"op1", L""}, {0, L"op2", L""}, {0, L"k", L""}};
    static constexpr SlotText outputs[] = {{0, L"result", L""}};
    static constexpr MatOpOperatorText text{L"lerp( ", L", ", L")"};
};

} // namespace QNL
