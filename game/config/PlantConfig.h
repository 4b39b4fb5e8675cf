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

    // Readers of the script class.
    const std::string& getVisibleName() const { return visibleName; }
    uint32_t getGrowTime() const { return static_cast<uint32_t>(growTime); }
    uint32_t getRipenTime() const { return static_cast<uint32_t>(ripenTime); }
    uint32_t getHarvestCount() const { return harvestCount; }
    uint32_t getResourceCount() const { return resourceCount; }
    float getHumidityMin() const { return humidityMin; }
    float getHumidityMax() const { return humidityMax; }
    uint32_t getWaterAbsorption() const { return static_cast<uint32_t>(waterAbsorption); }
    float getGrowthDeceleration() const { return growthDeceleration; }
    uint32_t getAnglesCount() const { return static_cast<uint32_t>(anglesCount); }
    int32_t getTemperatureMin() const { return temperatureMin; }
    const std::string& getOutResource() const { return resourceOut; }
    const std::string& getGrowDesc() const { return growInfo; }
    bool isAutumnColor() const { return autumnColor; }
};

bool loadPlantsConfig(std::map<std::string, PlantConfig>& plants);

} // namespace QNL
