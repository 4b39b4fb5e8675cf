// The material-graph node "Exp2". Writes exp2(<op>); its output is as wide as its first input.
#pragma once

#include "engine/material/MatOpFunction.h"

namespace QNL {

class MatOpExp2 : public MatOpFunction<MatOpExp2> {
public:
    using MatOpFunction::MatOpFunction;
    static std::wstring getTypeName() { return L"Exp2"; }
    static constexpr MatOpFunctionText text{L"op", L"resut", L"exp2(", L")"};
};

} // namespace QNL
