// The HLSL of the ambient-occlusion pass, compiled per variant by AmbientOcclusionPass_Gpu
// (defines STEP, BLUR_INDEX, COLUMNS, SPLIT). Internal to the pass.
#pragma once

namespace QNL::AmbientOcclusionPass::gpu {

extern const char* const shaderCommon;
extern const char* const fullScreenVS;
extern const char* const lineariseDepthPS;
extern const char* const downsampleDepthPS;
extern const char* const lineOcclusionCS;
extern const char* const blurCS;
extern const char* const compositePS;

} // namespace QNL::AmbientOcclusionPass::gpu
