// One distinct set of pass shaders that materials draw with; its references keep the
// shaders alive.
#pragma once

#include "engine/core/RefPtr.h"
#include "engine/material/DomainShader.h"
#include "engine/material/GeometryShader.h"
#include "engine/material/HullShader.h"
#include "engine/material/PixelShader.h"
#include "engine/material/VertexShader.h"

#include <cstdint>

namespace QNL {

struct ShadersCombination {
    // The pixel shader's alphaClip flag, 0 without a pixel shader.
    uint32_t alphaClip = 0;
    RefPtr<HullShader> hullShader;
    RefPtr<DomainShader> domainShader;
    RefPtr<GeometryShader> geometryShader;
    RefPtr<VertexShader> vertexShader;
    RefPtr<PixelShader> pixelShader;
};

} // namespace QNL
