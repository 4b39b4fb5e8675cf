// The GPU side of the ambient-occlusion pass: the depth view, the textures, the pipeline
// objects and shaders, and the passes of one frame. Used by AmbientOcclusionPass only.
#pragma once

#include "game/render/AmbientOcclusionPass.h"

namespace QNL::AmbientOcclusionPass::gpu {

struct Frame {
    const GlobalConstants& constants;
    const Dispatches& dispatches;
    int stepIndex, blurIndex;
    bool fullResolution, blend;
    uint32_t width, height;
    // The steps to run (bits of Step); the others are left out, their state set all the same.
    uint32_t steps = ~0u;
    // Whether steps may run inside others where the picture stays the same: at half
    // resolution the linearisation and the downsampling inside the line passes and the row
    // blur, and without blending the composite inside the column blur (into an output that
    // allows it).
    bool fold = true;
};

enum Step : uint32_t {
    lineariseStep = 1, downsampleStep = 2, rowsStep = 4, columnsStep = 8, rowBlurStep = 16, columnBlurStep = 32,
    compositeStep = 64
};

bool setDepth(ID3D11Device* device, ID3D11Texture2D* depth, const D3D11_TEXTURE2D_DESC& description);
bool hasDepth();
void depthSize(uint32_t* width, uint32_t* height);
// The pipeline objects for the device and the four compute shaders of these variants, unless made.
void prepare(ID3D11Device* device, int stepIndex, int blurIndex, bool fullResolution);
void run(ID3D11Device* device, ID3D11DeviceContext* context, ID3D11RenderTargetView* output, const Frame& frame);
void releaseTextures();
void releaseAll();

} // namespace QNL::AmbientOcclusionPass::gpu
