// The material-graph node "Log10". Writes log10(<src>); its output is as wide as its first input.
#pragma once

#include "engine/material/MatOpFunction.h"

namespace QNL {

class MatOpLog10 : public MatOpFunction<MatOpLog10> {
public:
    using MatOpFunction::MatOpFunction;
    static std::wstring getTypeName() { return L"Log10"; }
    static constexpr MatOpFunctionText text{L"src", L"result", L"log10(", L")"};
};

} // namespace QNL
