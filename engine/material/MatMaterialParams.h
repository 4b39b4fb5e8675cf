// The material-graph node "MaterialParams". The current material's parameter vector.
#pragma once

#include "engine/material/MatOpShaderValue.h"

namespace QNL {

class MatMaterialParams : public MatOpShaderValue<MatMaterialParams, MatOpGroup::PerPixel> {
public:
    using MatOpShaderValue::MatOpShaderValue;
    static std::wstring getTypeName() { return L"MaterialParams"; }
    static constexpr SlotText outputs[] = {
        {4, L"v4", L""}, {1, L"x", L"x"}, {1, L"y", L"y"}, {1, L"z", L"z"}, {1, L"w", L"w"}};
    static constexpr const wchar_t* expression = L"g_currMaterialParams";
};

} // namespace QNL
