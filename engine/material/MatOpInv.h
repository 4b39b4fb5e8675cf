// The material-graph node "Invert". Writes - <op>; its output is as wide as its first input.
#pragma once

#include "engine/material/MatOpFunction.h"

namespace QNL {

class MatOpInv : public MatOpFunction<MatOpInv> {
public:
    using MatOpFunction::MatOpFunction;
    static std::wstring getTypeName() { return L"Invert"; }
    static constexpr MatOpFunctionText text{L"op", L"resut", L" - ", L""};
};

} // namespace QNL
