// The material-graph node "PixelDepth". The pixel's own depth.
#pragma once

#include "engine/material/MatOpShaderValue.h"

namespace QNL {

class MatOpPixeDepth : public MatOpShaderValue<MatOpPixeDepth, MatOpGroup::PerPixel> {
public:
    using MatOpShaderValue::MatOpShaderValue;
    static std::wstring getTypeName() { return L"PixelDepth"; }
    static constexpr SlotText outputs[] = {{1, L"depth", L""}};
    static constexpr const wchar_t* expression = L"Input.position.z/Input.position.w";
};

} // namespace QNL
