// The material-graph node "CameraVector". The camera vector.
#pragma once

#include "engine/material/MatOpShaderValue.h"

namespace QNL {

class MatOpCameraVector : public MatOpShaderValue<MatOpCameraVector, MatOpGroup::View> {
public:
    using MatOpShaderValue::MatOpShaderValue;
    static std::wstring getTypeName() { return L"CameraVector"; }
    static constexpr SlotText outputs[] = {{3, L"vec", L""}};
    static constexpr const wchar_t* expression = L"CameraVector";
};

} // namespace QNL
