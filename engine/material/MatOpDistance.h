// The material-graph node "Distance". Writes distance( <vec1> , <vec2> ); its output has 1 component.
#pragma once

#include "engine/material/MatOpOperator.h"

namespace QNL {

class MatOpDistance : public MatOpOperator<MatOpDistance> {
public:
    using MatOpOperator::MatOpOperator;
    static std::wstring getTypeName() { return L"Distance"; }
    static constexpr SlotText inputs[] = {{0, L"vec1", L""}, {0, L"vec2", L""}};
    static constexpr SlotText outputs[] = {{1, L"distance", L""}};
    static constexpr MatOpOperatorText text{L"distance( ", L" , ", L" )"};
};

} // namespace QNL
