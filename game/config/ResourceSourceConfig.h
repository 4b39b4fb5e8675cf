// A kind of resource source (trees, bushes, plants, herbs, stones, deposits) with its model
// stages and resource class.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace QNL {

enum ResourceClass : uint32_t {
    RES_CLASS_LOGS = 1,
    RES_CLASS_STONE = 2,
    RES_CLASS_ORE = 4,
    RES_CLASS_PLANTS = 8,
    RES_CLASS_HERBS = 32,
    RES_CLASS_HAY = 64,
    RES_CLASS_CLAY = 128,
};

enum RES_SOURCE_DESTROY_ANIMATION : int32_t {
    RES_SOURCE_DESTROY_NONE = 0,
    RES_SOURCE_DESTROY_FALL_SIDE = 1,
    RES_SOURCE_DESTROY_FALL_DOWN = 2,
};

struct EvolutionPrefab {
    float scaleFrom = 1.0f;
    float scaleTo = 1.0f;
    std::wstring prefab;
};

struct ResourceSourceConfig {
    std::string name;
    std::wstring wideName;
    std::vector<EvolutionPrefab> prefabs;
    std::string soundMine;
    std::string soundDestroy;
    std::string resourceOut;
    uint32_t resourceClass = 0;
    uint32_t resourceCount = 0;
    std::string additionalResourceOut;
    uint32_t additionalResourceCount = 0;
    float visionRadius = 10.0f;
    float radius = 0.0f;
    float collisionRadius = 0.0f;
    bool autumnColor = false;
    RES_SOURCE_DESTROY_ANIMATION destroyAnimation = RES_SOURCE_DESTROY_NONE;
    uint32_t growTime = 0;
    float lifeTimeCoef = 2.0f;
    int32_t temperatureMin = -100;
    float coldDieChance = 50.0f;
    bool destroy = false;

    const std::string& getName() const { return name; }
    size_t getPrefabCount() const { return prefabs.size(); }
    const EvolutionPrefab& getPrefab(size_t index) const;
    const std::string& getResourceOut() const { return resourceOut; }
    uint32_t getResourceClass() const { return resourceClass; }
    uint32_t getResourceCount() const { return resourceCount; }
    float getRadius() const { return radius; }

    // Readers of the script class.
    const std::string& getSoundMine() const { return soundMine; }
    const std::string& getSoundDestroy() const { return soundDestroy; }
    const std::string& getAdditionalResourceOut() const { return additionalResourceOut; }
    uint32_t getAdditionalResourceCount() const { return additionalResourceCount; }
    float getVisionRadius() const { return visionRadius; }
    float getCollisionRadius() const { return collisionRadius; }
    bool isAutumnColor() const { return autumnColor; }
    RES_SOURCE_DESTROY_ANIMATION getDestroyAnimation() const { return destroyAnimation; }
    uint32_t getGrowTime() const { return growTime; }
    float getLifeTimeCoef() const { return lifeTimeCoef; }
    int32_t getTemperatureMin() const { return temperatureMin; }
    float getColdDieChance() const { return coldDieChance; }
    bool isDestroy() const { return destroy; }
};

uint32_t parseResourceClass(const std::string& text);
bool isSmallResourceType(uint32_t resourceClass);

bool loadResSourcesConfig(std::map<std::string, ResourceSourceConfig>& sources);

} // namespace QNL
