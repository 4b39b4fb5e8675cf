// The material-graph node "Cross". Writes cross( <vec1> , <vec2> ); its output has 3 components.
#pragma once

#include "engine/material/MatOpOperator.h"

namespace QNL {

class MatOpCross : public MatOpOperator<MatOpCross> {
public:
    using MatOpOperator::MatOpOperator;
    static std::wstring getTypeName() { return L"Cross"; }
    static constexpr SlotText inputs[] = {{3, L"vec1", L""}, {3, L"vec2", L""}};
    static constexpr SlotText outputs[] = {{3, L"resut", L""}};
    static constexpr MatOpOperatorText text{L"cross( ", L" , ", L" )"};
};

} // namespace QNL
