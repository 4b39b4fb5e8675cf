// A disease of humans and animals: its spreading, healing and effects.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace QNL {

struct DiseaseConfig {
    std::string name;
    std::wstring wideName;
    float infectionRadius = 0.0f;
    float infectionChance = 0.0f;
    bool heavy = false;
    bool infectionsCitizens = false;
    bool infectionAnimals = false;
    uint32_t medicamentCount = 0;
    uint32_t healTime = 0;
    float diseaseChance = 0.0f;
    float increaseSatiety = 0.0f;
    float decreaseWalk = 0.0f;
    float decreaseWork = 0.0f;
    float increaseWarm = 0.0f;
    uint32_t immunityTime = 0;

    const std::string& getName() const { return name; }
    float getWalkDecrease() const { return decreaseWalk; }
    float getWorkDecrease() const { return decreaseWork; }
    uint32_t getImmunityTime() const { return immunityTime; }

    // Readers of the script class.
    float getInfectionRadius() const { return infectionRadius; }
    float getInfectionChance() const { return infectionChance; }
    bool isHeavy() const { return heavy; }
    bool isWorkerInfection() const { return infectionsCitizens; }
    bool isAnimalInfection() const { return infectionAnimals; }
    uint32_t getMedicamentCount() const { return medicamentCount; }
    uint32_t getHealTime() const { return healTime; }
    float getDiseaseChance() const { return diseaseChance; }
    float getSatietyIncrease() const { return increaseSatiety; }
    float getWarmIncrease() const { return increaseWarm; }
};

bool loadDiseaseConfig(std::map<std::string, DiseaseConfig>& diseases);

} // namespace QNL
