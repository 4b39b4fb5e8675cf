// The material-graph node "SmoothStep". Writes smoothstep(<min>, <max>, <val>); its output is as wide as its
// first input.
#pragma once

#include "engine/material/MatOpOperator.h"

namespace QNL {

class MatOpSmoothStep : public MatOpOperator<MatOpSmoothStep> {
public:
    using MatOpOperator::MatOpOperator;
    static std::wstring getTypeName() { return L"SmoothStep"; }
    static constexpr SlotText inputs[] = {{0, L"min", L""}, {0, L"max", L""}, {0, L"val", L""}};
    static constexpr SlotText outputs[] = {{0, L"resut", L""}};
    static constexpr MatOpOperatorText text{L"smoothstep(", L", ", L")"};
};

} // namespace QNL
