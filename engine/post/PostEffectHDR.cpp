#include "engine/post/PostEffectHDR.h"

#include "engine/render/Graphics.h"
#include "engine/core/Log.h"

#include <plat/d3d11.h>

#include <atomic>

namespace QNL {

namespace {
std::atomic<int> liveHdrs{0};
constexpr UINT tonemapConstantsSize = 16;
constexpr UINT histogramBins = 256;

RefPtr<DataBuffer> makeBuffer(Graphics* graphics, const std::string& name, UINT bytes, UINT bind, bool dynamic) {
    D3D11_BUFFER_DESC description{};
    description.ByteWidth = bytes;
    description.Usage = dynamic ? D3D11_USAGE_DYNAMIC : D3D11_USAGE_DEFAULT;
    description.BindFlags = bind;
    description.CPUAccessFlags = dynamic ? UINT(D3D11_CPU_ACCESS_WRITE) : 0u;
    RefPtr<DataBuffer> buffer = graphics->CreateDataBuffer(description, nullptr);
    if (buffer)
        buffer->setDebugName(name);
    if (!buffer) {
        QLOG_STOP << "Creation " << name << " FAILED!";
    }
    return buffer;
}
} // namespace

PostEffectHDR::PostEffectHDR() {
    ++liveHdrs;
    if (!Graphics::hasInstance() || !Graphics::getInstance()->hasDevice())
        return;
    Graphics* device = Graphics::getInstance();
    tonemapConstants_ =
        makeBuffer(device, "Tonemap Gamma Constants", tonemapConstantsSize, D3D11_BIND_CONSTANT_BUFFER, true);
    mergedHistogram_ = makeBuffer(device, "HDR merged histogram", histogramBins * 4,
                                  D3D11_BIND_UNORDERED_ACCESS | D3D11_BIND_SHADER_RESOURCE, false);
    exposure_[0] = makeBuffer(device, "HDR exposure 0", 16,
                              D3D11_BIND_UNORDERED_ACCESS | D3D11_BIND_SHADER_RESOURCE, false);
    exposure_[1] = makeBuffer(device, "HDR exposure 1", 16,
                              D3D11_BIND_UNORDERED_ACCESS | D3D11_BIND_SHADER_RESOURCE, false);
}

PostEffectHDR::~PostEffectHDR() {
    --liveHdrs;
}

int PostEffectHDR::liveCount() {
    return liveHdrs.load();
}

} // namespace QNL
