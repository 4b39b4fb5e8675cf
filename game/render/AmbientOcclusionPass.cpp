#include "game/render/AmbientOcclusionPass.h"

namespace QNL {

AmbientOcclusionSettings ambientOcclusion;

void applySSAOType(const std::string& type) {
    ambientOcclusion.highQuality = type == "High";
    ambientOcclusion.enabled = type != "Off";
    ambientOcclusion.lastType = type;
    ++ambientOcclusion.setups;
}

} // namespace QNL
