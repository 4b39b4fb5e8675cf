// The material-graph node "Power". Writes pow(<src>, <power>); its output is as wide as its first input.
#pragma once

#include "engine/material/MatOpOperator.h"

namespace QNL {

class MatOpPower : public MatOpOperator<MatOpPower> {
public:
    using MatOpOperator::MatOpOperator;
    static std::wstring getTypeName() { return L"Power"; }
    static constexpr SlotText inputs[] = {{0, L"src", L""}, {1, L"power", L""}};
    static constexpr SlotText outputs[] = {{0, L"result", L""}};
    static constexpr MatOpOperatorText text{L"pow(", L", ", L")"};
};

} // namespace QNL
