// The food and warmth totals of one house's storage, recomputed at most once per simulation
// step. The map keeps one per house in cells of the house cache pool; scripts and citizens
// read the totals through getFood and getWarm.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

namespace QNL {

class Building;

class HouseDataCache {
public:
    // Totals 0, not valid.
    explicit HouseDataCache(std::weak_ptr<Building> house);
    HouseDataCache(const HouseDataCache&) = delete;
    HouseDataCache& operator=(const HouseDataCache&) = delete;

    // Sums the house's storage when the totals are not valid (0 and 0 when the house is
    // gone). Cache mutex first, the storage's lock second.
    void update();
    uint32_t getFood();
    uint32_t getWarm();
    // The next read recomputes.
    void invalidate();
    // The house, or null when it is gone.
    std::shared_ptr<Building> getHouse() const { return house_.lock(); }
    bool isHouseGone() const { return house_.expired(); }
    bool isValid();

private:
    std::mutex mutex_;
    std::weak_ptr<Building> house_;
    uint32_t food_ = 0;
    uint32_t warm_ = 0;
    bool valid_ = false;
};

} // namespace QNL
