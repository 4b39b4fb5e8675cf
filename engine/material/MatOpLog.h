// The material-graph node "Log". Writes log(<src>); its output is as wide as its first input.
#pragma once

#include "engine/material/MatOpFunction.h"

namespace QNL {

class MatOpLog : public MatOpFunction<MatOpLog> {
public:
    using MatOpFunction::MatOpFunction;
    static std::wstring getTypeName() { return L"Log"; }
    static constexpr MatOpFunctionText text{L"src", L"result", L"log(", L")"};
};

} // namespace QNL
