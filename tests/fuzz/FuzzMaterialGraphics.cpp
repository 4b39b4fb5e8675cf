// What the render root of the material's target (FuzzGraphicsRoot.cpp, no device) loads: a
// material's scheme is made of its name without reading its file (fuzz_material_scheme reads
// schemes, so none is built and no pass has a shader), every texture is missing and every file
// exists (the file layer serves the input as every file, FuzzReadFile.cpp).
#include "engine/core/FS.h"
#include "engine/material/Shader.h"
#include "engine/render/Graphics.h"

#include <string>

namespace QNL {

RefPtr<MaterialSheme> Graphics::LoadMatSheme(uint64_t, std::wstring fileName) {
    if (fileName.empty())
        return RefPtr<MaterialSheme>();
    return RefPtr<MaterialSheme>(new MaterialSheme(fileName));
}

RefPtr<Texture> Graphics::LoadTexture(const std::wstring&, bool) {
    return RefPtr<Texture>();
}

bool FS::fileExists(const std::wstring&) {
    return true;
}

// No shader is compiled, so none has a description.
std::string Shader::getDescription() const {
    return std::string();
}

} // namespace QNL
