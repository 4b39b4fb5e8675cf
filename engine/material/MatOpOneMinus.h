// The material-graph node "OneMinus". Writes 1 - <op>; its output is as wide as its first input.
#pragma once

#include "engine/material/MatOpFunction.h"

namespace QNL {

class MatOpOneMinus : public MatOpFunction<MatOpOneMinus> {
public:
    using MatOpFunction::MatOpFunction;
    static std::wstring getTypeName() { return L"OneMinus"; }
    static constexpr MatOpFunctionText text{L"op", L"resut", L"1 - ", L""};
};

} // namespace QNL
