// The material-graph node "Ceil". Writes ceil(<src>); its output is as wide as its first input.
#pragma once

#include "engine/material/MatOpFunction.h"

namespace QNL {

class MatOpCeil : public MatOpFunction<MatOpCeil> {
public:
    using MatOpFunction::MatOpFunction;
    static std::wstring getTypeName() { return L"Ceil"; }
    static constexpr MatOpFunctionText text{L"src", L"result", L"ceil(", L")"};
};

} // namespace QNL
