// A kind of animal: wild game, livestock, riding and draught animals.
#pragma once

#include <plat/d3dx.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace QNL {

struct AnimalConfig {
    std::string name;
    std::wstring wideName;
    std::string luaClass;
    std::string icon;
    bool fearPeople = false;
    bool wild = false;
    bool kind = false;
    float visionRadius = 10.0f;
    float speed = 0.1f;
    float collisionRadius = 0.1f;
    float animalsPerCell = 0.0f;
    uint8_t hunterPriority = 0;
    uint32_t ageDieFrom = 0;
    uint32_t ageDieTo = 0;
    uint32_t ageGrown = 0;
    uint32_t slaughteringAge = 0;
    uint32_t reproductionTimer = 0;
    uint32_t productionTimer = 0;
    std::map<std::string, int32_t> production;
    std::map<std::string, int32_t> resourceOut;
    std::string eatResource;
    int32_t satietyReduceTemperatureMax = 0;
    uint32_t satietyMax = 0;
    uint32_t satietyCritical = 0;
    uint32_t foodSatiety = 0;
    uint32_t waterSatietyMax = 0;
    uint32_t waterSatietyCritical = 0;
    uint32_t waterSatietyPerWater = 0;
    float modelRotateAngle = 0.0f;
    D3DXVECTOR3 saddleManHeight{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 saddleWomanHeight{0.0f, 0.0f, 0.0f};
    std::string buttonId;
    float sphereRadius = 0.0f;
    D3DXVECTOR3 sphereCenter{0.0f, 0.0f, 0.0f};
    std::vector<std::string> prefab;
    std::vector<std::string> eatAnimations;
    std::vector<std::string> walkAnimations;
    std::vector<std::string> dieAnimations;
    std::vector<std::string> stayAnimation;
    std::vector<std::string> sleepAnimation;
    uint32_t actionPercent = 0;
    std::string dieSound;

    const std::string& getName() const { return name; }
    size_t getPrefabCount() const { return prefab.size(); }
    std::string getPrefab(size_t index) const { return prefab[index]; }
    bool isWild() const { return wild; }
    bool haveResourcesProduction() const { return !production.empty(); }
    const std::string& getButtonId() const { return buttonId; }
};

bool loadAnimalsConfig(std::map<std::string, AnimalConfig>& animals);

} // namespace QNL
