// The user maps: named byte grids over the land that scripts and the engine keep per level.
#include "game/map/GameMap.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>

namespace QNL {

namespace {

constexpr size_t userMapsMax = 10;

} // namespace

std::vector<uint8_t>* GameMap::getUserMap(const std::string& name) {
    std::lock_guard<std::mutex> lock(uint8MapsMutex_);
    const auto it = uint8Maps_.find(name);
    return it == uint8Maps_.end() ? nullptr : &it->second.cells();
}

Array2D<uint8_t>* GameMap::getUserMapGrid(const std::string& name) {
    std::lock_guard<std::mutex> lock(uint8MapsMutex_);
    const auto it = uint8Maps_.find(name);
    return it == uint8Maps_.end() ? nullptr : &it->second;
}

std::vector<std::string> GameMap::getUserMapNames() const {
    std::lock_guard<std::mutex> lock(uint8MapsMutex_);
    std::vector<std::string> names;
    for (const auto& entry : uint8Maps_)
        names.push_back(entry.first);
    return names;
}

std::vector<uint8_t>* GameMap::createUserMap(const std::string& name) {
    std::vector<uint8_t>* grid = nullptr;
    guardedStep(QNL_HERE, "GameMap.createUserMap", [&] {
        std::lock_guard<std::mutex> lock(uint8MapsMutex_);
        if (!hasLandscape())
            return;
        const auto it = uint8Maps_.find(name);
        if (it != uint8Maps_.end()) {
            grid = &it->second.cells();
            return;
        }
        // A script asking for one grid too many gets nil and goes on.
        if (uint8Maps_.size() >= userMapsMax) {
            QLOG(2) << "ERROR! Too map user maps [" << uint8Maps_.size() << "], max " << userMapsMax << " ("
                    << name << ")";
            return;
        }
        const int side = static_cast<int>(landSize_);
        grid = &uint8Maps_.emplace(name, Array2D<uint8_t>(side, side)).first->second.cells();
    });
    return grid;
}

} // namespace QNL
