#include "engine/render/Texture.h"

#include "engine/render/DebugResourceNameHolder.h"

#include <plat/d3d11.h>

namespace QNL {

std::mutex textureMutex;

namespace {
std::atomic<int> liveTextures{0};
}

Texture::Texture(const std::string& name, ID3D11Texture2D* texture) : name_(name), texture_(texture) {
    ++liveTextures;
    if (texture_)
        DebugResourceNameHolder::setName(texture_, name_);
}

Texture::~Texture() {
    if (texture_) {
        DebugResourceNameHolder::forget(texture_);
        texture_->Release();
    }
    --liveTextures;
}

int Texture::liveCount() {
    return liveTextures.load();
}

} // namespace QNL
