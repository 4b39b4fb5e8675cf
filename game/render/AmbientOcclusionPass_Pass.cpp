// The ambient-occlusion pass's parameters, depth input and dispatch sizes.
#include "game/render/AmbientOcclusionPass.h"
#include "game/render/AmbientOcclusionPass_Gpu.h"

#include <algorithm>
#include <cmath>

namespace QNL::AmbientOcclusionPass {

namespace {

constexpr float sceneScale = 0.5f;
constexpr float linA = -1.999f, linB = 2.0f;
constexpr uint32_t lineLength = 320;

struct PassState {
    GlobalConstants constants{};
    float radius = 1.0f, blurSharpness = 8.0f;
    uint32_t blurRadius = 16;
    int stepIndex = 3, blurIndex = 8;
    bool fullResolution = true, blend = true;
    Dispatches dispatches{};
};

void applyParameters(PassState& s, const AOParameters& parameters);

// The defaults are in place before the first use.
PassState& state() {
    static PassState pass = [] {
        PassState made;
        applyParameters(made, AOParameters{});
        return made;
    }();
    return pass;
}

uint32_t groupsFor(uint32_t pixels) {
    return pixels / lineLength + (pixels % lineLength ? 1 : 0);
}

void applyParameters(PassState& s, const AOParameters& parameters) {
    s.radius = std::max(parameters.radius, 1e-8f);
    s.blurSharpness = parameters.blurSharpness;
    s.blurRadius = parameters.blurRadius;
    s.stepIndex = parameters.stepSize >= 1 && parameters.stepSize <= 8 ? parameters.stepSize - 1 : 7;
    s.blurIndex = static_cast<int>(std::min<uint32_t>(parameters.blurRadius / 2, 8));
    GlobalConstants& c = s.constants;
    c.powExponent = parameters.powerExponent;
    c.strength = parameters.strength;
    c.angleBias = parameters.angleBias * 0.017453292f;
    c.tanAngleBias = std::tan(c.angleBias);
    const float sigma = (float(parameters.blurRadius) + 1.0f) * 0.5f;
    c.blurFalloff = 1.442695f / (2.0f * sigma * sigma);
}

} // namespace

Dispatches dispatchSizes(uint32_t width, uint32_t height, bool full) {
    Dispatches d{};
    const uint32_t divisor = full ? 1 : 2;
    d.aoWidth = width / divisor;
    d.aoHeight = height / divisor;
    const uint32_t rows[3] = {groupsFor(d.aoWidth), d.aoHeight, 1};
    const uint32_t columns[3] = {groupsFor(d.aoHeight), d.aoWidth, 1};
    const uint32_t rowBlur[3] = {groupsFor(width), height, 1};
    const uint32_t columnBlur[3] = {groupsFor(height), width, 1};
    std::copy(rows, rows + 3, d.rows);
    std::copy(columns, columns + 3, d.columns);
    std::copy(rowBlur, rowBlur + 3, d.rowBlur);
    std::copy(columnBlur, columnBlur + 3, d.columnBlur);
    return d;
}

void setDefaults() {
    const bool wasFull = state().fullResolution;
    setParameters(AOParameters{});
    if (!wasFull)
        releaseTargets();
    state().fullResolution = true;
    state().blend = true;
}

void setParameters(const AOParameters& parameters) {
    applyParameters(state(), parameters);
}

void setFullResolution(bool full) {
    state().fullResolution = full;
}

void setBlend(bool blend) {
    state().blend = blend;
}

bool fullResolution() {
    return state().fullResolution;
}

bool blend() {
    return state().blend;
}

const GlobalConstants& constants() {
    return state().constants;
}

int stepIndex() {
    return state().stepIndex;
}

int blurIndex() {
    return state().blurIndex;
}

const Dispatches& lastDispatches() {
    return state().dispatches;
}

int setDepthTexture(ID3D11Device* device, ID3D11Texture2D* depth) {
    if (!depth)
        return -5;
    D3D11_TEXTURE2D_DESC description{};
    depth->GetDesc(&description);
    if (description.Format != DXGI_FORMAT_R24G8_TYPELESS)
        return -5;
    GlobalConstants& c = state().constants;
    c.linA = linA;
    c.linB = linB;
    return gpu::setDepth(device, depth, description) ? 0 : -1;
}

// The per-frame constants of an input of width x height (render steps 3 to 5).
void updateConstants(uint32_t width, uint32_t height) {
    PassState& s = state();
    GlobalConstants& c = s.constants;
    c.fullResolution[0] = float(width);
    c.fullResolution[1] = float(height);
    c.invFullResolution[0] = 1.0f / float(width);
    c.invFullResolution[1] = 1.0f / float(height);
    c.maxRadiusPixels = 0.1f * float(std::min(width, height));
    s.dispatches = dispatchSizes(width, height, s.fullResolution);
    const float aoW = float(s.dispatches.aoWidth), aoH = float(s.dispatches.aoHeight);
    c.aoResolution[0] = aoW;
    c.aoResolution[1] = aoH;
    c.invAOResolution[0] = 1.0f / aoW;
    c.invAOResolution[1] = 1.0f / aoH;
    const float fov = 0.7504916f;
    const float t = std::tan(fov * 0.5f);
    c.focalLen[0] = (aoH / aoW) / t;
    c.focalLen[1] = 1.0f / t;
    c.invFocalLen[0] = 1.0f / c.focalLen[0];
    c.invFocalLen[1] = 1.0f / c.focalLen[1];
    c.uvToViewA[0] = 2.0f * c.invFocalLen[0];
    c.uvToViewA[1] = -2.0f * c.invFocalLen[1];
    c.uvToViewB[0] = -c.invFocalLen[0];
    c.uvToViewB[1] = c.invFocalLen[1];
    c.r = s.radius * sceneScale;
    c.r2 = c.r * c.r;
    c.negInvR2 = -1.0f / c.r2;
    c.blurDepthThreshold = sceneScale / s.blurSharpness * 1.6651093f;
}

int render(ID3D11Device* device, ID3D11DeviceContext* context, ID3D11RenderTargetView* output) {
    if (!gpu::hasDepth())
        return -1;
    uint32_t width = 0, height = 0;
    gpu::depthSize(&width, &height);
    updateConstants(width, height);
    const PassState& s = state();
    gpu::run(device, context, output, gpu::Frame{s.constants, s.dispatches, s.stepIndex, s.blurIndex,
                                                 s.fullResolution, s.blend, width, height});
    return 0;
}

void prepare(ID3D11Device* device) {
    if (!device)
        return;
    const PassState& s = state();
    gpu::prepare(device, s.stepIndex, s.blurIndex, s.fullResolution);
}

void releaseTargets() {
    gpu::releaseTextures();
}

void shutdown() {
    gpu::releaseAll();
}

} // namespace QNL::AmbientOcclusionPass
