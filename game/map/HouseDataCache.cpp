#include "game/map/HouseDataCache.h"

#include <algorithm>

#include "game/buildings/Building.h"

namespace QNL {

HouseDataCache::HouseDataCache(std::weak_ptr<Building> house) : house_(std::move(house)) {}

void HouseDataCache::update() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (valid_)
        return;
    food_ = 0;
    warm_ = 0;
    if (const std::shared_ptr<Building> house = house_.lock()) {
        int food = 0, warm = 0;
        house->getFoodAndWarm(food, warm);
        food_ = static_cast<uint32_t>(std::max(food, 0));
        warm_ = static_cast<uint32_t>(std::max(warm, 0));
    }
    valid_ = true;
}

uint32_t HouseDataCache::getFood() {
    update();
    std::lock_guard<std::mutex> lock(mutex_);
    return food_;
}

uint32_t HouseDataCache::getWarm() {
    update();
    std::lock_guard<std::mutex> lock(mutex_);
    return warm_;
}

void HouseDataCache::invalidate() {
    std::lock_guard<std::mutex> lock(mutex_);
    valid_ = false;
}

bool HouseDataCache::isValid() {
    std::lock_guard<std::mutex> lock(mutex_);
    return valid_;
}

} // namespace QNL
