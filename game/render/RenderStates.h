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

// Makes the 5 blend, 16 depth-stencil and 3 rasterizer states, once: later calls do nothing
// until releaseRenderStates.
void createRenderStates();
// Binds the four shadow maps at pixel slots 10 to 13 and the noise texture at 9 (each only
// when the slot holds another texture), the shadow constants at slot 5 of the vertex,
// pixel and geometry stages and the comparison sampler at pixel sampler slot 6.
void bindShadowMaps();
// Drops the states and the shadow inputs in the shutdown's order; the next
// createRenderStates makes them again.
void releaseRenderStates();

} // namespace QNL
