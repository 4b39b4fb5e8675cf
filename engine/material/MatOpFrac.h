// The material-graph node "Frac". Writes frac(<src>); its output is as wide as its first input.
#pragma once

#include "engine/material/MatOpFunction.h"

namespace QNL {

class MatOpFrac : public MatOpFunction<MatOpFrac> {
public:
    using MatOpFunction::MatOpFunction;
    static std::wstring getTypeName() { return L"Frac"; }
    static constexpr MatOpFunctionText text{L"src", L"result", L"frac(", L")"};
};

} // namespace QNL
