// Graphics: one 2D texture array from a list of DDS files.
#include "engine/render/Graphics.h"

#include "engine/render/TextureArrayFiles.h"

#include <string>
#include <vector>

namespace QNL {

RefPtr<Texture> Graphics::LoadTextureArray(const wchar_t* const* names, int count) {
    std::vector<std::wstring> files;
    for (int i = 0; i < count; ++i)
        files.emplace_back(names[i]);
    return LoadTextureArray(files);
}

RefPtr<Texture> Graphics::LoadTextureArray(const std::vector<std::wstring>& files) {
    TextureArrayFiles array;
    array.read(files);
    return CreateTexture(array.description, array.levels.empty() ? nullptr : array.levels.data());
}

} // namespace QNL
