// The material-graph node "Div". Writes <op1> / <op2>; its output is as wide as its first input.
#pragma once

#include "engine/material/MatOpOperator.h"

namespace QNL {

class MatOpDiv : public MatOpOperator<MatOpDiv> {
public:
    using MatOpOperator::MatOpOperator;
    static std::wstring getTypeName() { return L"Div"; }
    static constexpr SlotText inputs[] = {{0, L"op1", L""}, {0, L"op2", L""}};
    static constexpr SlotText outputs[] = {{0, L"result", L""}};
    static constexpr MatOpOperatorText text{L"", L" / ", L""};
};

} // namespace QNL
