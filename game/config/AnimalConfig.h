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

    // Readers of the script class.
    const std::string& getIcon() const { return icon; }
    const std::string& getLuaClass() const { return luaClass; }
    bool isFearPeople() const { return fearPeople; }
    bool isKind() const { return kind; }
    float getVisionRadius() const { return visionRadius; }
    float getMoveSpeed() const { return speed; }
    float getCollisionRadius() const { return collisionRadius; }
    float getAnimalsPerPastureCell() const { return animalsPerCell; }
    uint8_t getHunterPriority() const { return hunterPriority; }
    uint32_t getAgeDieFrom() const { return ageDieFrom; }
    uint32_t getAgeDieTo() const { return ageDieTo; }
    uint32_t getAgeGrown() const { return ageGrown; }
    uint32_t getAgeSlaughtering() const { return slaughteringAge; }
    uint32_t getReproductionTime() const { return reproductionTimer; }
    uint32_t getProductionTime() const { return productionTimer; }
    std::map<std::string, int32_t> getResourcesProduction() const { return production; }
    std::map<std::string, int32_t> getResourcesOut() const { return resourceOut; }
    const std::string& getFoodResource() const { return eatResource; }
    int32_t getSatietyReduceTemperature() const { return satietyReduceTemperatureMax; }
    uint32_t getSatietyMax() const { return satietyMax; }
    uint32_t getSatietyCritical() const { return satietyCritical; }
    uint32_t getSatietyPerFood() const { return foodSatiety; }
    uint32_t getWaterSatietyMax() const { return waterSatietyMax; }
    uint32_t getWaterSatietyCritical() const { return waterSatietyCritical; }
    uint32_t getWaterSatietyPerWater() const { return waterSatietyPerWater; }
    float getModelRotateAngle() const { return modelRotateAngle; }
    D3DXVECTOR3 getSaddleManHeight() const { return saddleManHeight; }
    D3DXVECTOR3 getSaddleWomanHeight() const { return saddleWomanHeight; }
    float getSphereRadius() const { return sphereRadius; }
    D3DXVECTOR3 getSphereCenter() const { return sphereCenter; }
    const std::string& getDieSound() const { return dieSound; }
    uint32_t getActionPercent() const { return actionPercent; }
};

bool loadAnimalsConfig(std::map<std::string, AnimalConfig>& animals);

} // namespace QNL
