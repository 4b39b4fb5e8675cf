// The ambient-occlusion pass's settings. (The least that the options window needs: the
// choice it applies; the pass itself comes with the world renderer.)
#pragma once

#include <string>

namespace QNL {

struct AmbientOcclusionSettings {
    bool enabled = true;
    bool highQuality = false;
    // Times the pass was set up again, and the text of the last set-up.
    int setups = 0;
    std::string lastType;
};
extern AmbientOcclusionSettings ambientOcclusion;

// "High" chooses high quality; any text but "Off" enables the pass; the pass is set up again.
void applySSAOType(const std::string& type);

} // namespace QNL
