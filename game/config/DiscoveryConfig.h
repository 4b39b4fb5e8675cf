// The plants, trees and animals available from the start, the player's abilities and the
// immunity decline per food-declining count.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace QNL {

struct DiscoveryConfig {
    std::string name;
    std::string type;
};

struct AbilityConfig {
    std::string name;
    std::string sound;
    std::string prepareScriptName;
    std::string scriptFuncName;
    int32_t timeout = 0;
    float radius = 0.0f;
};

bool loadDiscoveryConfig(std::vector<DiscoveryConfig>& list);
bool loadAbilitiesConfig(std::vector<AbilityConfig>& list);
bool loadDiseaseDeclining(std::vector<float>& list);

} // namespace QNL
