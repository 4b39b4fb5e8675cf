// The material-graph node "Mad". Writes mad( <mul>, <mul>, <add>); its output is as wide as its first input.
#pragma once

#include "engine/material/MatOpOperator.h"

namespace QNL {

class MatOpMad : public MatOpOperator<MatOpMad> {
public:
    using MatOpOperator::MatOpOperator;
    static std::wstring getTypeName() { return L"Mad"; }
    static constexpr SlotText inputs[] = {{0, L"mul", L""}, {0, L"mul", L""}, {0, L"add", L""}};
    static constexpr SlotText outputs[] = {{0, L"result", L""}};
    static constexpr MatOpOperatorText text{L"mad( ", L", ", L")"};
};

} // namespace QNL
