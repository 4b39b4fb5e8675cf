// The material-graph node "FaceSign". 1 on front faces, -1 on back faces.
#pragma once

#include "engine/material/MatOpShaderValue.h"

namespace QNL {

class MatOpFaceSign : public MatOpShaderValue<MatOpFaceSign, MatOpGroup::View> {
public:
    using MatOpShaderValue::MatOpShaderValue;
    static std::wstring getTypeName() { return L"FaceSign"; }
    static constexpr SlotText outputs[] = {{1, L"sign", L""}};
    static constexpr const wchar_t* expression = L"(bIsFrontFace ? 1 : -1)";
};

} // namespace QNL
