#include "engine/material/MaterialShemeDevice.h"

#include "engine/core/Log.h"
#include "engine/core/WideToNarrow.h"
#include "engine/render/Graphics.h"
#include "engine/render/Texture.h"

namespace QNL {

RefPtr<RasterState> createShemeRasterState(const D3D11_RASTERIZER_DESC& desc) {
    if (!Graphics::hasInstance())
        return RefPtr<RasterState>();
    return Graphics::getInstance()->CreateRasterState(desc);
}

void freeUnusedShemeResources() {
    if (Graphics::hasInstance())
        Graphics::getInstance()->FreeUnusedResources();
}

std::wstring shemeTextureType(const std::wstring& file) {
    if (file.empty())
        return L"Texture2D ";
    const RefPtr<Texture> texture = Graphics::getInstance()->LoadTexture(file, false);
    if (!texture)
        return L"Texture2D ";
    // An earlier asynchronous load of the same file may still run.
    while (texture->getState() == TextureLoading)
        Sleep(1);
    if (!texture->getResource()) {
        QLOG(2) << "MaterialSheme: texture [" << wideToNarrow(file) << "] has no data; declared as Texture2D";
        return L"Texture2D ";
    }
    D3D11_TEXTURE2D_DESC desc{};
    texture->getDesc(&desc);
    return desc.ArraySize == 1 ? L"Texture2D " : L"TextureCube ";
}

} // namespace QNL
