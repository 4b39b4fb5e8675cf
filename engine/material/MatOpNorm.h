// The material-graph node "Normalize". Writes normalize( <vec> ); its output is as wide as its first input.
#pragma once

#include "engine/material/MatOpFunction.h"

namespace QNL {

class MatOpNorm : public MatOpFunction<MatOpNorm> {
public:
    using MatOpFunction::MatOpFunction;
    static std::wstring getTypeName() { return L"Normalize"; }
    static constexpr MatOpFunctionText text{L"vec", L"resut", L"normalize( ", L" )"};
};

} // namespace QNL
