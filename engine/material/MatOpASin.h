// The material-graph node "ASin". Writes asin(<op>); its output is as wide as its first input.
#pragma once

#include "engine/material/MatOpFunction.h"

namespace QNL {

class MatOpASin : public MatOpFunction<MatOpASin> {
public:
    using MatOpFunction::MatOpFunction;
    static std::wstring getTypeName() { return L"ASin"; }
    static constexpr MatOpFunctionText text{L"op", L"resut", L"asin(", L")"};
};

} // namespace QNL
