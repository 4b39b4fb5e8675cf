// The shaders of one render pass (0 "Depth", 1 "GBuff") and the texture slots it declares.
#pragma once

#include "engine/core/RefPtr.h"
#include "engine/material/DomainShader.h"
#include "engine/material/GeometryShader.h"
#include "engine/material/HullShader.h"
#include "engine/material/PixelShader.h"
#include "engine/material/VertexShader.h"

#include <cstdint>

namespace QNL {

struct PassShaderSet {
    RefPtr<VertexShader> vertexShader;
    RefPtr<HullShader> hullShader;
    RefPtr<DomainShader> domainShader;
    RefPtr<GeometryShader> geometryShader;
    RefPtr<PixelShader> pixelShader;
    // Bit j: texture slot j (0 to 7) is declared in the pass text.
    uint16_t textureMask = 0;

    // Drops the five shaders and clears the mask.
    void clear() {
        vertexShader.reset();
        hullShader.reset();
        domainShader.reset();
        geometryShader.reset();
        pixelShader.reset();
        textureMask = 0;
    }
};

} // namespace QNL
