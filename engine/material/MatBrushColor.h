// The material-graph node "BrushColor". The brush colour of the vertex output.
#pragma once

#include "engine/material/MatOpShaderValue.h"

namespace QNL {

class MatBrushColor : public MatOpShaderValue<MatBrushColor, MatOpGroup::PerPixel> {
public:
    using MatOpShaderValue::MatOpShaderValue;
    static std::wstring getTypeName() { return L"BrushColor"; }
    static constexpr SlotText outputs[] = {
        {4, L"color", L""}, {1, L"r", L"r"}, {1, L"g", L"g"}, {1, L"b", L"b"}, {1, L"a", L"a"}};
    static constexpr const wchar_t* expression = L"Input.brushColor";
};

} // namespace QNL
