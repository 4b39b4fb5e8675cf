// The material-graph node "SceneDepth". The scene depth under the pixel.
#pragma once

#include "engine/material/MatOpShaderValue.h"

namespace QNL {

class MatOpSceneDepth : public MatOpShaderValue<MatOpSceneDepth, MatOpGroup::PerPixel> {
public:
    using MatOpShaderValue::MatOpShaderValue;
    static std::wstring getTypeName() { return L"SceneDepth"; }
    static constexpr SlotText outputs[] = {{1, L"depth", L""}};
    static constexpr const wchar_t* expression =
        L"/*sampleDepth(texDepth, screenPos.xy);*/texDepth.Sample( samPoint, screenPos.xy).r";
};

} // namespace QNL
