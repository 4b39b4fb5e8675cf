// The material-graph node "ACos". Writes acos(<op>); its output is as wide as its first input.
#pragma once

#include "engine/material/MatOpFunction.h"

namespace QNL {

class MatOpACos : public MatOpFunction<MatOpACos> {
public:
    using MatOpFunction::MatOpFunction;
    static std::wstring getTypeName() { return L"ACos"; }
    static constexpr MatOpFunctionText text{L"op", L"resut", L"acos(", L")"};
};

} // namespace QNL
