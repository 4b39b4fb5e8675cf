#include "game/render/RenderStates.h"

#include <engine/render/Graphics.h>
#include <engine/render/RenderDevice.h>
#include <engine/render/ResourceLock.h>

namespace QNL {

RefPtr<BlendState> BlendOpaque, BlendAdditive, BlendAlpha, BlendMultiply, BlendNoColorWrite;
RefPtr<DepthStencilState> DepthLessWrite, DepthAlwaysWrite, DepthEqualWrite, DepthLessEqualWrite, DepthDisabled,
    DepthLessRead, DepthEqualRead, DepthLessEqualRead, DepthEqualReadStencilWrite, DepthDisabledStencilWrite,
    DepthLessWriteStencilWrite, DepthLessReadStencilWrite, DepthEqualWriteStencilEqual, DepthLessWriteStencilEqual,
    DepthDisabledStencilEqual, DepthDisabledStencilNotEqual;
RefPtr<RasterState> RasterCullBack, RasterNoCull, RasterWireframe;
RefPtr<Texture> shadowsNear, shadowsMiddle, shadowsFar, shadowsFaraway, noiseTexture;
RefPtr<DataBuffer> shadowsConstID;
RefPtr<Texture> shadowCascadeArray;

namespace {

bool statesCreated = false;
// One bit a cascade whose array slice is older than its map.
uint32_t staleCascadeSlices = 0;

const RefPtr<Texture>* const cascadeMaps[4] = {&shadowsNear, &shadowsMiddle, &shadowsFar, &shadowsFaraway};

void copyStaleCascadeSlices(RenderDevice& device) {
    if (!staleCascadeSlices || !shadowCascadeArray)
        return;
    ResourceLock lock(&device);
    ID3D11Resource* const array = shadowCascadeArray->getResource();
    for (uint32_t slice = 0; slice < 4; ++slice)
        // A map that is a slice of the array was drawn in place.
        if ((staleCascadeSlices & (1u << slice)) && *cascadeMaps[slice] &&
            (*cascadeMaps[slice])->getResource() != array)
            device.getContext()->CopySubresourceRegion(shadowCascadeArray->getResource(), slice, 0, 0, 0,
                                                       (*cascadeMaps[slice])->getResource(), 0, nullptr);
    staleCascadeSlices = 0;
}

D3D11_RENDER_TARGET_BLEND_DESC target(BOOL enable, D3D11_BLEND source, D3D11_BLEND destination, UINT8 writeMask) {
    return {enable, source, destination, D3D11_BLEND_OP_ADD, D3D11_BLEND_SRC_ALPHA, D3D11_BLEND_INV_SRC_ALPHA,
            D3D11_BLEND_OP_ADD, writeMask};
}

// Entry 0 governs every target (independent blending off); entries 1 and 2 repeat it with
// all channels written, entries 3 to 7 are blending off.
RefPtr<BlendState> blend(BOOL enable, D3D11_BLEND source, D3D11_BLEND destination, UINT8 writeMask) {
    D3D11_BLEND_DESC desc{};
    desc.RenderTarget[0] = target(enable, source, destination, writeMask);
    for (int i = 1; i < 3; ++i)
        desc.RenderTarget[i] = target(enable, source, destination, D3D11_COLOR_WRITE_ENABLE_ALL);
    for (int i = 3; i < 8; ++i)
        desc.RenderTarget[i] =
            target(FALSE, D3D11_BLEND_SRC_ALPHA, D3D11_BLEND_INV_SRC_ALPHA, D3D11_COLOR_WRITE_ENABLE_ALL);
    return Graphics::getInstance()->CreateBlendState(desc);
}

enum class Stencil { off, write, equal, notEqual };

RefPtr<DepthStencilState> depth(BOOL test, D3D11_DEPTH_WRITE_MASK write, D3D11_COMPARISON_FUNC func,
                                Stencil stencil = Stencil::off) {
    D3D11_DEPTH_STENCIL_DESC desc{};
    desc.DepthEnable = test;
    desc.DepthWriteMask = write;
    desc.DepthFunc = func;
    const D3D11_DEPTH_STENCILOP_DESC keep{D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_KEEP,
                                          D3D11_COMPARISON_ALWAYS};
    desc.FrontFace = keep;
    desc.BackFace = keep;
    if (stencil != Stencil::off) {
        desc.StencilEnable = TRUE;
        desc.StencilReadMask = 0xFF;
        desc.StencilWriteMask = 0xFF;
        desc.BackFace.StencilFunc = D3D11_COMPARISON_NEVER;
        if (stencil == Stencil::write)
            desc.FrontFace.StencilPassOp = D3D11_STENCIL_OP_REPLACE;
        else
            desc.FrontFace.StencilFunc =
                stencil == Stencil::equal ? D3D11_COMPARISON_EQUAL : D3D11_COMPARISON_NOT_EQUAL;
    }
    return Graphics::getInstance()->CreateDepthStencilState(desc);
}

RefPtr<RasterState> raster(D3D11_FILL_MODE fill, D3D11_CULL_MODE cull) {
    D3D11_RASTERIZER_DESC desc{};
    desc.FillMode = fill;
    desc.CullMode = cull;
    desc.DepthClipEnable = TRUE;
    return Graphics::getInstance()->CreateRasterState(desc);
}

} // namespace

void createRenderStates() {
    if (statesCreated)
        return;
    statesCreated = true;
    const UINT8 all = D3D11_COLOR_WRITE_ENABLE_ALL;
    BlendOpaque = blend(FALSE, D3D11_BLEND_SRC_ALPHA, D3D11_BLEND_INV_SRC_ALPHA, all);
    BlendAdditive = blend(TRUE, D3D11_BLEND_ONE, D3D11_BLEND_ONE, all);
    BlendAlpha = blend(TRUE, D3D11_BLEND_SRC_ALPHA, D3D11_BLEND_INV_SRC_ALPHA, all);
    BlendMultiply = blend(TRUE, D3D11_BLEND_ZERO, D3D11_BLEND_SRC_COLOR, all);
    BlendNoColorWrite = blend(TRUE, D3D11_BLEND_ZERO, D3D11_BLEND_SRC_COLOR, 0);

    const auto on = TRUE, off = FALSE;
    const auto writeAll = D3D11_DEPTH_WRITE_MASK_ALL, writeNone = D3D11_DEPTH_WRITE_MASK_ZERO;
    DepthLessWrite = depth(on, writeAll, D3D11_COMPARISON_LESS);
    DepthAlwaysWrite = depth(on, writeAll, D3D11_COMPARISON_ALWAYS);
    DepthEqualWrite = depth(on, writeAll, D3D11_COMPARISON_EQUAL);
    DepthLessEqualWrite = depth(on, writeAll, D3D11_COMPARISON_LESS_EQUAL);
    DepthDisabled = depth(off, writeNone, D3D11_COMPARISON_ALWAYS);
    DepthLessRead = depth(on, writeNone, D3D11_COMPARISON_LESS);
    DepthEqualRead = depth(on, writeNone, D3D11_COMPARISON_EQUAL);
    DepthLessEqualRead = depth(on, writeNone, D3D11_COMPARISON_LESS_EQUAL);
    DepthEqualReadStencilWrite = depth(on, writeNone, D3D11_COMPARISON_EQUAL, Stencil::write);
    DepthDisabledStencilWrite = depth(off, writeNone, D3D11_COMPARISON_ALWAYS, Stencil::write);
    DepthLessWriteStencilWrite = depth(on, writeAll, D3D11_COMPARISON_LESS, Stencil::write);
    DepthLessReadStencilWrite = depth(on, writeNone, D3D11_COMPARISON_LESS, Stencil::write);
    DepthEqualWriteStencilEqual = depth(on, writeAll, D3D11_COMPARISON_EQUAL, Stencil::equal);
    DepthLessWriteStencilEqual = depth(on, writeAll, D3D11_COMPARISON_LESS, Stencil::equal);
    DepthDisabledStencilEqual = depth(off, writeAll, D3D11_COMPARISON_LESS, Stencil::equal);
    DepthDisabledStencilNotEqual = depth(off, writeAll, D3D11_COMPARISON_LESS, Stencil::notEqual);

    RasterCullBack = raster(D3D11_FILL_SOLID, D3D11_CULL_BACK);
    RasterNoCull = raster(D3D11_FILL_SOLID, D3D11_CULL_NONE);
    RasterWireframe = raster(D3D11_FILL_WIREFRAME, D3D11_CULL_NONE);
}

void markShadowMapRedrawn(const Texture* map) {
    for (uint32_t slice = 0; slice < 4; ++slice)
        if (map && cascadeMaps[slice]->get() == map)
            staleCascadeSlices |= 1u << slice;
}

void bindShadowMaps() {
    copyStaleCascadeSlices(*Graphics::getInstance()->getRenderDevice(0));
    bindShadowMapInputs(noiseTexture, shadowsConstID);
}

void bindShadowMapInputs(const RefPtr<Texture>& noise, const RefPtr<DataBuffer>& constants) {
    RenderDevice* device = Graphics::getInstance()->getRenderDevice(0).get();
    device->bindPSTexture(shadowCascadeArraySlot, shadowCascadeArray);
    device->bindPSTexture(10, shadowsNear);
    device->bindPSTexture(11, shadowsMiddle);
    device->bindPSTexture(12, shadowsFar);
    device->bindPSTexture(13, shadowsFaraway);
    device->bindPSTexture(9, noise);
    device->VSBindConstants(5, constants);
    device->PSBindConstants(5, constants);
    device->GSBindConstants(5, constants);
    // The taps compare through it, whatever an earlier pass left in the slot.
    if (const RefPtr<SamplerState>& comparison = Graphics::getInstance()->samplerShadow) {
        ID3D11SamplerState* sampler = comparison->get();
        ResourceLock lock(device);
        device->getContext()->PSSetSamplers(6, 1, &sampler);
    }
}

void unbindShadowCascadeArray() {
    Graphics::getInstance()->getRenderDevice(0)->bindPSTexture(shadowCascadeArraySlot, RefPtr<Texture>());
}

void releaseRenderStates() {
    shadowCascadeArray.reset();
    shadowsFaraway.reset();
    shadowsFar.reset();
    shadowsMiddle.reset();
    shadowsNear.reset();
    noiseTexture.reset();
    shadowsConstID.reset();
    for (RefPtr<BlendState>* state : {&BlendMultiply, &BlendAlpha, &BlendAdditive, &BlendNoColorWrite, &BlendOpaque})
        state->reset();
    for (RefPtr<DepthStencilState>* state :
         {&DepthLessEqualRead, &DepthEqualRead, &DepthLessEqualWrite, &DepthEqualWrite, &DepthDisabled,
          &DepthAlwaysWrite, &DepthLessRead, &DepthLessWrite, &DepthLessWriteStencilEqual,
          &DepthEqualWriteStencilEqual, &DepthDisabledStencilNotEqual, &DepthDisabledStencilEqual,
          &DepthDisabledStencilWrite, &DepthEqualReadStencilWrite, &DepthLessReadStencilWrite,
          &DepthLessWriteStencilWrite})
        state->reset();
    for (RefPtr<RasterState>* state : {&RasterWireframe, &RasterNoCull, &RasterCullBack})
        state->reset();
    statesCreated = false;
}

} // namespace QNL
