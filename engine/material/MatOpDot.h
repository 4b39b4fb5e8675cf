// The material-graph node "Dot". Writes dot( <vec1> , <vec2> ); its output has 1 component.
#pragma once

#include "engine/material/MatOpOperator.h"

namespace QNL {

class MatOpDot : public MatOpOperator<MatOpDot> {
public:
    using MatOpOperator::MatOpOperator;
    static std::wstring getTypeName() { return L"Dot"; }
    static constexpr SlotText inputs[] = {{0, L"vec1", L""}, {0, L"vec2", L""}};
    static constexpr SlotText outputs[] = {{1, L"resut", L""}};
    static constexpr MatOpOperatorText text{L"dot( ", L" , ", L" )"};
};

} // namespace QNL
