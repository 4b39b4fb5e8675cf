// The render root of the material scheme's target: there is none, so no rasterizer state,
// nothing to sweep, and every slot's texture is missing (a 2D texture).
#include "engine/material/MaterialShemeDevice.h"

namespace QNL {

RefPtr<RasterState> createShemeRasterState(const D3D11_RASTERIZER_DESC&) {
    return RefPtr<RasterState>();
}

void freeUnusedShemeResources() {}

std::wstring shemeTextureType(const std::wstring&) {
    return L"Texture2D ";
}

} // namespace QNL
