// The world renderer's shared pipeline states, made once by createRenderStates and shared by
// every pass by name; the shadow inputs that bindShadowMaps binds for the passes that receive
// shadows.
//
// Threads: main thread only (start-up, the frame under the render lock, shutdown).
#pragma once

#include <engine/core/RefPtr.h>
#include <engine/render/BlendState.h>
#include <engine/render/DataBuffer.h>
#include <engine/render/DepthStencilState.h>
#include <engine/render/RasterState.h>
#include <engine/render/Texture.h>

namespace QNL {

extern RefPtr<BlendState> BlendOpaque, BlendAdditive, BlendAlpha, BlendMultiply, BlendNoColorWrite;
extern RefPtr<DepthStencilState> DepthLessWrite, DepthAlwaysWrite, DepthEqualWrite, DepthLessEqualWrite,
    DepthDisabled, DepthLessRead, DepthEqualRead, DepthLessEqualRead, DepthEqualReadStencilWrite,
    DepthDisabledStencilWrite, DepthLessWriteStencilWrite, DepthLessReadStencilWrite, DepthEqualWriteStencilEqual,
    DepthLessWriteStencilEqual, DepthDisabledStencilEqual, DepthDisabledStencilNotEqual;
extern RefPtr<RasterState> RasterCullBack, RasterNoCull, RasterWireframe;

// The shadow cascades, the noise texture and the shadow constants (made by the renderer's
// set-up).
extern RefPtr<Texture> shadowsNear, shadowsMiddle, shadowsFar, shadowsFaraway, noiseTexture;
extern RefPtr<DataBuffer> shadowsConstID;
// The four maps as the four slices of one array (of their size and format), which the lit
// passes read: a pixel then fetches only the taps of the cascade that holds it, not those of
// all four. The maps are views of its slices, drawn in place; a map made on its own (the
// device refused the slice views) is copied in by bindShadowMaps once redrawn.
extern RefPtr<Texture> shadowCascadeArray;
// The pixel slot of the cascade array.
constexpr uint32_t shadowCascadeArraySlot = 16;

// A cascade map was drawn or cleared: its slice of the array is copied at the next bind.
// Anything else is ignored.
void markShadowMapRedrawn(const Texture* map);

// Makes the 5 blend, 16 depth-stencil and 3 rasterizer states, once: later calls do nothing
// until releaseRenderStates.
void createRenderStates();
// Binds the four shadow maps at pixel slots 10 to 13, the cascade array (its redrawn slices
// copied first) at shadowCascadeArraySlot and the noise texture at 9 (each only when the
// slot holds another texture), the shadow constants at slot 5 of the vertex,
// pixel and geometry stages and the comparison sampler at pixel sampler slot 6.
void bindShadowMaps();
// bindShadowMaps without the copy, with the given noise texture and shadow constants.
void bindShadowMapInputs(const RefPtr<Texture>& noise, const RefPtr<DataBuffer>& constants);
// Empties the cascade array's pixel slot: called by the passes that read the array once
// they have drawn, so that the next cascade drawn into a slice finds the array bound nowhere.
void unbindShadowCascadeArray();
// Drops the states and the shadow inputs in the shutdown's order; the next
// createRenderStates makes them again.
void releaseRenderStates();

} // namespace QNL
