// The material-graph node "Cos". Writes cos(<op>); its output is as wide as its first input.
#pragma once

#include "engine/material/MatOpFunction.h"

namespace QNL {

class MatOpCos : public MatOpFunction<MatOpCos> {
public:
    using MatOpFunction::MatOpFunction;
    static std::wstring getTypeName() { return L"Cos"; }
    static constexpr MatOpFunctionText text{L"op", L"resut", L"cos(", L")"};
};

} // namespace QNL
