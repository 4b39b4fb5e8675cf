// The material-graph node "Time". The engine time in milliseconds.
#pragma once

#include "engine/material/MatOpShaderValue.h"

namespace QNL {

class MatOpTime : public MatOpShaderValue<MatOpTime, MatOpGroup::View> {
public:
    using MatOpShaderValue::MatOpShaderValue;
    static std::wstring getTypeName() { return L"Time"; }
    static constexpr SlotText outputs[] = {{1, L"msec", L""}};
    static constexpr const wchar_t* expression = L"asuint(g_EngineParam.x)";
};

} // namespace QNL
