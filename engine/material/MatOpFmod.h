// The material-graph node "Fmod". Writes fmod(<dividend>, <divisor>); its output is as wide as its first
// input.
#pragma once

#include "engine/material/MatOpOperator.h"

namespace QNL {

class MatOpFmod : public MatOpOperator<MatOpFmod> {
public:
    using MatOpOperator::MatOpOperator;
    static std::wstring getTypeName() { return L"Fmod"; }
    static constexpr SlotText inputs[] = {{0, L"dividend", L""}, {0, L"divisor", L""}};
    static constexpr SlotText outputs[] = {{0, L"result", L""}};
    static constexpr MatOpOperatorText text{L"fmod(", L", ", L")"};
};

} // namespace QNL
