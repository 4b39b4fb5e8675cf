// The material-graph node "Saturate". Writes saturate(<src>); its output is as wide as its first input.
#pragma once

#include "engine/material/MatOpFunction.h"

namespace QNL {

class MatOpSaturate : public MatOpFunction<MatOpSaturate> {
public:
    using MatOpFunction::MatOpFunction;
    static std::wstring getTypeName() { return L"Saturate"; }
    static constexpr MatOpFunctionText text{L"src", L"resut", L"saturate(", L")"};
};

} // namespace QNL
