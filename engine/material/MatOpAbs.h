// The material-graph node "Abs". Writes abs( <op> ); its output is as wide as its first input.
#pragma once

#include "engine/material/MatOpFunction.h"

namespace QNL {

class MatOpAbs : public MatOpFunction<MatOpAbs> {
public:
    using MatOpFunction::MatOpFunction;
    static std::wstring getTypeName() { return L"Abs"; }
    static constexpr MatOpFunctionText text{L"op", L"resut", L"abs( ", L" )"};
};

} // namespace QNL
