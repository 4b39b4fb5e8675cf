// The material-graph node "Exp". Writes exp(<op>); its output is as wide as its first input.
#pragma once

#include "engine/material/MatOpFunction.h"

namespace QNL {

class MatOpExp : public MatOpFunction<MatOpExp> {
public:
    using MatOpFunction::MatOpFunction;
    static std::wstring getTypeName() { return L"Exp"; }
    static constexpr MatOpFunctionText text{L"op", L"resut", L"exp(", L")"};
};

} // namespace QNL
