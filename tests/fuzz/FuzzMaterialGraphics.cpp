// The render root of the material's target: there is no device, so the root is made without
// one, a material's scheme is made of its name without reading its file (fuzz_material_scheme
// reads schemes, so none is built and no pass has a shader), every texture is missing and every
// file exists (the file layer serves the input as every file, FuzzReadFile.cpp).
#include "engine/core/FS.h"
#include "engine/jobs/JobExecutorPool.h"
#include "engine/material/Shader.h"
#include "engine/render/Graphics.h"

#include <string>

namespace QNL {

JobExecutorPool::JobExecutorPool(const std::string& name, unsigned) : name_(name) {}
JobExecutorPool::~JobExecutorPool() = default;

Graphics::Graphics() = default;
Graphics::~Graphics() = default;

void Graphics::onFileChanged(const std::wstring&, const std::wstring&) {}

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
