#include "game/render/AmbientOcclusionPass.h"

#include <algorithm>
#include <cmath>

namespace QNL {

AmbientOcclusionSettings ambientOcclusion;
AmbientOcclusionParams ambientOcclusionParams;
uint8_t ssaoEnabled = 1;

namespace {
// What the pass was last given, to tell when its textures must go.
int32_t lastHighQuality = -1, lastVariant = -1;
} // namespace

void applySSAOType(const std::string& type) {
    AmbientOcclusionParams& params = ambientOcclusionParams;
    params.highQuality = type == "High" ? 1 : 0;
    ssaoEnabled = type != "Off" ? 1 : 0;
    if (params.highQuality != lastHighQuality || params.variant != lastVariant)
        AmbientOcclusionPass::releaseTargets();
    AmbientOcclusionPass::AOParameters pass;
    pass.radius = params.radius;
    pass.stepSize = params.stepSize;
    pass.angleBias = params.angleBias;
    pass.strength = params.strength;
    pass.powerExponent = params.powerExponent;
    pass.fullResolution = params.highQuality;
    pass.blurRadius = params.blurRadius < 0 ? 0u : uint32_t(params.blurRadius);
    pass.blurSharpness = params.blurSharpness;
    AmbientOcclusionPass::setParameters(pass);
    AmbientOcclusionPass::setFullResolution(params.highQuality != 0);
    AmbientOcclusionPass::setBlend(params.blend != 0);
    lastHighQuality = params.highQuality;
    lastVariant = params.variant;

    ambientOcclusion.highQuality = params.highQuality != 0;
    ambientOcclusion.enabled = ssaoEnabled != 0;
    ambientOcclusion.lastType = type;
    ++ambientOcclusion.setups;
}

} // namespace QNL
