// The material-graph node "ScreenCoord". The pixel's screen position.
#pragma once

#include "engine/material/MatOpShaderValue.h"

namespace QNL {

class MatOpScreenCoord : public MatOpShaderValue<MatOpScreenCoord, MatOpGroup::PerPixel> {
public:
    using MatOpShaderValue::MatOpShaderValue;
    static std::wstring getTypeName() { return L"ScreenCoord"; }
    static constexpr SlotText outputs[] = {{2, L"xy", L""}, {1, L"x", L"x"}, {1, L"y", L"y"}};
    static constexpr const wchar_t* expression = L"screenPos";
};

} // namespace QNL
