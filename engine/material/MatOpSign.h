// The material-graph node "Sign". Writes sign(<src>); its output is as wide as its first input.
#pragma once

#include "engine/material/MatOpFunction.h"

namespace QNL {

class MatOpSign : public MatOpFunction<MatOpSign> {
public:
    using MatOpFunction::MatOpFunction;
    static std::wstring getTypeName() { return L"Sign"; }
    static constexpr MatOpFunctionText text{L"src", L"result", L"sign(", L")"};
};

} // namespace QNL
