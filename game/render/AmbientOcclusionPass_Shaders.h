// The HLSL of the ambient-occlusion pass, compiled per variant by AmbientOcclusionPass_Gpu
// (defines STEP, BLUR_INDEX, COLUMNS, SPLIT, DEPTH_BUFFER, COMPOSITE); the line passes and the blurs are written out
// as straight code, the blur per radius. Internal to the pass.
#pragma once

#include <string>

namespace QNL::AmbientOcclusionPass::gpu {

extern const char* const shaderCommon;
extern const char* const fullScreenVS;
extern const char* const lineariseDepthPS;
extern const char* const downsampleDepthPS;
std::string lineOcclusionCS();
std::string blurCS(int blurIndex);
extern const char* const compositePS;

} // namespace QNL::AmbientOcclusionPass::gpu
