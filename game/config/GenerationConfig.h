// The year-by-year schedules of tornadoes and viking raids, and how resource sources are
// scattered over a new map.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace QNL {

struct ResourceSourceConfig;

struct TornadoConfig {
    float chance = 0.0f;
    int32_t timeout = 0;
};

struct VikingRaidConfig {
    float chance = 0.0f;
    int32_t timeout = 0;
    int32_t minCount = 0;
    int32_t maxCount = 0;
};

struct GenerationObjectConfig {
    virtual ~GenerationObjectConfig() = default;
    GenerationObjectConfig() = default;
    GenerationObjectConfig(const GenerationObjectConfig&) = default;
    GenerationObjectConfig(GenerationObjectConfig&&) = default;
    GenerationObjectConfig& operator=(const GenerationObjectConfig&) = default;
    GenerationObjectConfig& operator=(GenerationObjectConfig&&) = default;

    float hMin = -1000.0f;
    float hMax = 1000.0f;
    uint8_t tiltMin = 0;
    uint8_t tiltMax = 180;
};

struct ResourceSourceGenerationConfig : GenerationObjectConfig {
    int32_t plannedCount = 0;
    std::string name;
    float percent = 0.0f;
    bool maskByStone = false;
    bool maskByOre = false;
    const ResourceSourceConfig* resourceSource = nullptr;
};

bool loadTornadoConfig(std::vector<TornadoConfig>& list);
bool loadVikingRaidConfig(std::vector<VikingRaidConfig>& list);
bool loadResGenConfig(std::vector<ResourceSourceGenerationConfig>& list);

} // namespace QNL
