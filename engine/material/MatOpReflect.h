// The material-graph node "Reflect". Writes reflect( <src> , <normal> ); its output is as wide as its first
// input.
#pragma once

#include "engine/material/MatOpOperator.h"

namespace QNL {

class MatOpReflect : public MatOpOperator<MatOpReflect> {
public:
    using MatOpOperator::MatOpOperator;
    static std::wstring getTypeName() { return L"Reflect"; }
    static constexpr SlotText inputs[] = {{0, L"src", L""}, {0, L"normal", L""}};
    static constexpr SlotText outputs[] = {{0, L"reflect", L""}};
    static constexpr MatOpOperatorText text{L"reflect( ", L" , ", L" )"};
};

} // namespace QNL
