// The material-graph node "Floor". Writes floor(<src>); its output is as wide as its first input.
#pragma once

#include "engine/material/MatOpFunction.h"

namespace QNL {

class MatOpFloor : public MatOpFunction<MatOpFloor> {
public:
    using MatOpFunction::MatOpFunction;
    static std::wstring getTypeName() { return L"Floor"; }
    static constexpr MatOpFunctionText text{L"src", L"result", L"floor(", L")"};
};

} // namespace QNL
