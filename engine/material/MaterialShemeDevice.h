// What a material scheme asks of the render root while it reads its file and writes the code
// of its passes: its rasterizer state, the sweep of unused resources and the type of a slot's
// texture. Kept apart from the scheme so that its reading can be linked without a device.
#pragma once

#include "engine/core/RefPtr.h"
#include "engine/render/RasterState.h"

#include <plat/d3d11.h>

#include <string>

namespace QNL {

// The render root's state for the description; null while no Graphics exists.
RefPtr<RasterState> createShemeRasterState(const D3D11_RASTERIZER_DESC& desc);
// Frees the render root's unused resources; nothing while no Graphics exists.
void freeUnusedShemeResources();
// The declaration's type word of a texture slot ("Texture2D " or "TextureCube "): a cube map
// when the slot's file loads as a texture of several slices. A file that is missing or fails
// to load counts as a 2D texture.
std::wstring shemeTextureType(const std::wstring& file);

} // namespace QNL
