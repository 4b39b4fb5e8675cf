// A kind of human: settlers and strangers, with their skeletons, ages, needs and carrying.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace QNL {

struct HumanConfig {
    std::string name;
    std::string luaClass;
    bool isCitizen = false;
    bool isEnemy = false;
    std::string maleSkeletal;
    std::string femaleSkeletal;
    std::string resTransformBone;
    std::string dieAnimationName;
    float baseSpeed = 0.0f;
    float radius = 0.0f;
    float sphereRadius = 0.0f;
    float sphereCenterX = 0.0f;
    float sphereCenterY = 0.0f;
    float sphereCenterZ = 0.0f;
    uint32_t teenAge = 0;
    uint32_t adultAge = 0;
    uint32_t elderlyAge = 0;
    float childSatietyCoef = 0.0f;
    float teenSatietyCoef = 0.0f;
    float adultSatietyCoef = 0.0f;
    int32_t carryingCapacity = 0;
    int32_t maxSatiety = 0;
    uint32_t maxHeat = 0;
    uint32_t criticalSatiety = 0;
    uint32_t criticalHeat = 0;
    uint32_t normalHeat = 0;
    float rotateSpeed = 0.0f;
    float maleHeight = 0.0f;
    float femaleHeight = 0.0f;
    float maleTeenHeight = 0.0f;
    float femaleTeenHeight = 0.0f;
    uint32_t maxHealth = 0;
    uint32_t additionalCarryingCapacity = 0;
    uint32_t dieRangeBegin = 0;
    uint32_t dieRangeEnd = 0;
    uint32_t educationAgeStart = 0;
    uint32_t educationAgeEnd = 0;
    uint32_t educationTime = 0;

    const std::string& getName() const { return name; }
    const std::string& getLuaClass() const { return luaClass; }
    bool getIsCitizen() const { return isCitizen; }
    bool getIsEnemy() const { return isEnemy; }
    int32_t getCarryingCapacity() const { return carryingCapacity; }
    uint32_t getMaxHeat() const { return maxHeat; }
    uint32_t getDieRangeBegin() const { return dieRangeBegin; }
    uint32_t getDieRangeEnd() const { return dieRangeEnd; }

    // Readers of the script class.
    const std::string& getMaleSkeletal() const { return maleSkeletal; }
    const std::string& getFemaleSkeletal() const { return femaleSkeletal; }
    const std::string& getResTransformBone() const { return resTransformBone; }
    const std::string& getDieAnimationName() const { return dieAnimationName; }
    float getBaseSpeed() const { return baseSpeed; }
    float getRadius() const { return radius; }
    float getSphereRadius() const { return sphereRadius; }
    float getSphereCenterX() const { return sphereCenterX; }
    float getSphereCenterY() const { return sphereCenterY; }
    float getSphereCenterZ() const { return sphereCenterZ; }
    uint32_t getTeenAge() const { return teenAge; }
    uint32_t getAdultAge() const { return adultAge; }
    uint32_t getElderlyAge() const { return elderlyAge; }
    float getChildSatietyCoef() const { return childSatietyCoef; }
    float getTeenSatietyCoef() const { return teenSatietyCoef; }
    float getAdultSatietyCoef() const { return adultSatietyCoef; }
    int32_t getMaxSatiety() const { return maxSatiety; }
    uint32_t getCriticalSatiety() const { return criticalSatiety; }
    uint32_t getCriticalHeat() const { return criticalHeat; }
    uint32_t getNormalHeat() const { return normalHeat; }
    float getRotateSpeed() const { return rotateSpeed; }
    float getMaleHeight() const { return maleHeight; }
    float getFemaleHeight() const { return femaleHeight; }
    float getMaleTeenHeight() const { return maleTeenHeight; }
    float getFemaleTeenHeight() const { return femaleTeenHeight; }
    uint32_t getMaxHealth() const { return maxHealth; }
    uint32_t getAdditionalCarryingCapacity() const { return additionalCarryingCapacity; }
    uint32_t getEducationAgeStart() const { return educationAgeStart; }
    uint32_t getEducationAgeEnd() const { return educationAgeEnd; }
    uint32_t getEducationTime() const { return educationTime; }
};

bool loadHumansConfig(std::map<std::string, HumanConfig>& humans);

} // namespace QNL
