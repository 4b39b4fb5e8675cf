// The material-graph node "Tan". Writes tan(<op>); its output is as wide as its first input.
#pragma once

#include "engine/material/MatOpFunction.h"

namespace QNL {

class MatOpTan : public MatOpFunction<MatOpTan> {
public:
    using MatOpFunction::MatOpFunction;
    static std::wstring getTypeName() { return L"Tan"; }
    static constexpr MatOpFunctionText text{L"op", L"resut", L"tan(", L")"};
};

} // namespace QNL
