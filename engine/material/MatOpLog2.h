// The material-graph node "Log2". Writes log2(<src>); its output is as wide as its first input.
#pragma once

#include "engine/material/MatOpFunction.h"

namespace QNL {

class MatOpLog2 : public MatOpFunction<MatOpLog2> {
public:
    using MatOpFunction::MatOpFunction;
    static std::wstring getTypeName() { return L"Log2"; }
    static constexpr MatOpFunctionText text{L"src", L"result", L"log2(", L")"};
};

} // namespace QNL
