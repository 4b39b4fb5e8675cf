// A resource that citizens gather, carry, store, eat, burn, wear or trade.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace QNL {

struct ResourceConfig {
    std::string name;
    std::string visibleName;
    std::string icon;
    std::wstring prefab;
    std::wstring transportPrefab;
    uint32_t storageClass = 0;
    uint32_t weight = 0;
    uint32_t food = 0;
    uint32_t mineWork = 0;
    uint32_t fireTime = 0;
    uint32_t warm = 0;
    std::string limitCategory;
    uint32_t equipDuration = 0;
    float workBonus = 0.0f;
    float coldResist = 1.0f;
    int32_t coldTemperatureMin = 0;
    int32_t sequence = 0;
    std::string transportAnimation;
    std::set<uint32_t> vitamins;
    float buyingRate = 0.0f;
    float sellingRate = 0.0f;

    const std::string& getName() const { return name; }
    const std::string& getVisibleName() const { return visibleName; }
    uint32_t getStorageClass() const { return storageClass; }
    uint32_t getWeight() const { return weight; }
    uint32_t getFood() const { return food; }
    uint32_t getWarm() const { return warm; }
    const std::string& getTransportAnimation() const { return transportAnimation; }
    // The "prefab" path of the resource's model on the ground; empty for none.
    const std::wstring& getPrefab() const { return prefab; }
    const std::string& getLimitCategory() const { return limitCategory; }
    uint32_t getEquipDuration() const { return equipDuration; }
    float getWorkBonus() const { return workBonus; }
    float getColdResist() const { return coldResist; }
    int32_t getSequence() const { return sequence; }
    const std::set<uint32_t>& getVitamins() const { return vitamins; }

    // Readers of the script class.
    const std::wstring& getTransportPrefab() const { return transportPrefab; }
    uint32_t getMineWork() const { return mineWork; }
    uint32_t getFireTime() const { return fireTime; }
    const std::string& getIcon() const { return icon; }
    int32_t getColdTemperatureMin() const { return coldTemperatureMin; }
    float getBuyingRate() const { return buyingRate; }
    float getSellingRate() const { return sellingRate; }
};

// The hash of a vitamin name (the storage-class hash without its "DEFAULT" rule).
uint32_t vitaminHash(const std::string& name);

bool loadResParamsConfig(std::map<std::string, ResourceConfig>& resources);

} // namespace QNL
