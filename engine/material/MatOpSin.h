// The material-graph node "Sin". Writes sin(<op>); its output is as wide as its first input.
#pragma once

#include "engine/material/MatOpFunction.h"

namespace QNL {

class MatOpSin : public MatOpFunction<MatOpSin> {
public:
    using MatOpFunction::MatOpFunction;
    static std::wstring getTypeName() { return L"Sin"; }
    static constexpr MatOpFunctionText text{L"op", L"resut", L"sin(", L")"};
};

} // namespace QNL
