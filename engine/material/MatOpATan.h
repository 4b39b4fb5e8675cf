// The material-graph node "ATan". Writes atan(<op>); its output is as wide as its first input.
#pragma once

#include "engine/material/MatOpFunction.h"

namespace QNL {

class MatOpATan : public MatOpFunction<MatOpATan> {
public:
    using MatOpFunction::MatOpFunction;
    static std::wstring getTypeName() { return L"ATan"; }
    static constexpr MatOpFunctionText text{L"op", L"resut", L"atan(", L")"};
};

} // namespace QNL
