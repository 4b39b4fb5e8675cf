// A kind of plant grown in the planted cells of buildings, with its growth models.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace QNL {

struct PlantVisual {
    float scaleStart = 1.0f;
    float scaleEnd = 1.0f;
    std::wstring prefab;
};

struct PlantConfig {
    std::string name;
    std::string visibleName;
    int32_t growTime = 0;
    int32_t ripenTime = 0;
    uint32_t harvestCount = 0;
    uint32_t resourceCount = 0;
    float humidityMin = 0.0f;
    float humidityMax = 0.0f;
    int32_t waterAbsorption = 0;
    float growthDeceleration = 0.0f;
    int32_t anglesCount = 0;
    int32_t temperatureMin = 0;
    bool field = false;
    std::string resourceOut;
    std::string growInfo;
    bool autumnColor = false;
    std::vector<std::vector<PlantVisual>> growPrefabs;
    std::vector<PlantVisual> ripenPrefab;
    std::vector<PlantVisual> harvestPrefab;
    std::vector<PlantVisual> chopPrefab;

    const std::string& getName() const { return name; }
    bool isField() const { return field; }
    const std::string& getResourceOut() const { return resourceOut; }
};

bool loadPlantsConfig(std::map<std::string, PlantConfig>& plants);

} // namespace QNL
