#include "game/render/ShaderRequest.h"

#include <engine/material/ComputeShader.h>
#include <engine/material/GeometryShader.h>
#include <engine/material/PixelShader.h>
#include <engine/material/ShadersAhead.h>
#include <engine/material/VertexShader.h>
#include <engine/render/Graphics.h>

namespace QNL {

void ShaderRequest::startAhead(ShadersAhead& ahead) const { ahead.start(source, name, entry, profile); }

RefPtr<PixelShader> ShaderRequest::makePixelShader() const {
    return Graphics::getInstance()->CreatePixelShader(source, name, entry.c_str(), profile.c_str());
}

RefPtr<VertexShader> ShaderRequest::makeVertexShader() const {
    return Graphics::getInstance()->CreateVertexShader(source, name, entry.c_str(), profile.c_str());
}

RefPtr<GeometryShader> ShaderRequest::makeGeometryShader() const {
    return Graphics::getInstance()->CreateGeometryShader(source, name, entry.c_str(), profile.c_str());
}

RefPtr<ComputeShader> ShaderRequest::makeComputeShader() const {
    return Graphics::getInstance()->CreateComputeShader(source, name, entry.c_str(), profile.c_str());
}

} // namespace QNL
