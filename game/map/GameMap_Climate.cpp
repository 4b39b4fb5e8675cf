// The map's climate questions to its script, the grass-height grid with its regrowth, the
// fish grid with its restocking and the citizens' fishing, and the user maps.
#include "game/map/GameMap.h"

#include "game/render/SeaFishRender.h"

#include "game/buildings/Building.h"
#include "game/render/Landscape.h"
#include "game/terrain/HeightMap.h"

#include "game/config/GameConfig.h"

#include <engine/core/Log.h>

#include <algorithm>
#include <cstdlib>
#include <engine/core/RandomStream.h>

namespace QNL {

namespace {

constexpr uint8_t grassFull = 255;
constexpr uint8_t grassRegrowCap = 250;
constexpr uint8_t grassRegrowStep = 5;
constexpr float pavementLift = 0.05f;
constexpr uint8_t cellTypePavement = 64;
constexpr uint8_t cellTypeBuilding = 16;

// Spent by the restocking only; carries over between levels.
uint32_t fishRestockBudget = 0;

// The number the call left on the stack, 0 when none.
float numberResult(const LuaStackValue& result) {
    lua_State* L = result.state();
    if (!L || lua_gettop(L) < 1 || lua_type(L, -1) != LUA_TNUMBER)
        return 0.0f;
    return static_cast<float>(lua_tonumber(L, -1));
}

size_t cellCount(uint16_t landSize) {
    return static_cast<size_t>(landSize) * landSize;
}

} // namespace

float GameMap::calculateTemperature(float seconds) {
    LuaMutexGuard lock(*this);
    return numberResult(luaCall("calculateTemperature", seconds));
}

float GameMap::calculateRainFall(float seconds) {
    LuaMutexGuard lock(*this);
    return numberResult(luaCall("calculateRainFall", seconds));
}

float GameMap::getPavementOrTerrainHeight(uint8_t cellType, float x, float y) {
    if (cellType == cellTypePavement) {
        LuaMutexGuard lock(*this);
        return numberResult(luaCall("getPavementOrTerrainHeight", x, y, true)) + pavementLift;
    }
    if (cellType == cellTypeBuilding)
        if (Building* building = findBuildingAt(x, y))
            return building->getCollisionHeight(x, y);
    return getTerrainHeight(x, y);
}

float GameMap::getCellHeight(int x, int y) const {
    return landscape_ ? landscape_->getCellHeight(x, y) : -10.0f;
}

bool GameMap::groundLetsGrassGrow(uint32_t x, uint32_t y) const {
    if (!landscape_)
        return false;
    const uint8_t layer = landscape_->getLayer(static_cast<int>(x), static_cast<int>(y));
    const std::vector<LayerTextureInfo>& table = getLandscapeLayerTextures();
    return layer < table.size() && table[layer].grass;
}

void GameMap::setGroundLayer(int x0, int y0, int x1, int y1, uint8_t index) {
    if (landscape_)
        landscape_->setLayerRect(x0, y0, x1, y1, index);
}

uint8_t GameMap::getGroundLayer(int x, int y) const {
    return landscape_ ? landscape_->getLayer(x, y) : 0;
}

int GameMap::pathCellType(uint32_t x, uint32_t y) const {
    return getCellType(static_cast<int>(x), static_cast<int>(y));
}

std::vector<uint8_t>& GameMap::getGrassHeightMap() {
    static const std::string name = "grassHeight";
    if (std::vector<uint8_t>* grid = getUserMap(name))
        return *grid;
    // Without a landscape, or with the table full, there is no grass to keep.
    std::vector<uint8_t>* grid = createUserMap(name);
    return grid ? *grid : noUserMap_;
}

void GameMap::initGrassHeight() {
    std::vector<uint8_t>& grass = getGrassHeightMap();
    const uint32_t n = landSize_;
    const size_t cells = std::min(cellCount(landSize_), grass.size());
    for (size_t i = 0; i < cells; ++i) {
        const uint32_t x = static_cast<uint32_t>(i % n);
        const uint32_t y = static_cast<uint32_t>(i / n);
        grass[i] = 0;
        if (pathCellType(x, y) != 1)
            continue;
        if (groundLetsGrassGrow(x, y))
            grass[i] = grassFull;
    }
}

void GameMap::growGrass(uint32_t steps) {
    std::vector<uint8_t>& grass = getGrassHeightMap();
    const uint32_t n = landSize_;
    const uint32_t cells = n * n;
    if (cells == 0 || grass.size() < cells)
        return;
    const uint32_t visits = (cells >> 16) * steps;
    for (uint32_t k = 0; k < visits; ++k) {
        if (++grassUpdateCursor_ >= cells)
            grassUpdateCursor_ = 0;
        const uint32_t x = grassUpdateCursor_ % n;
        const uint32_t y = grassUpdateCursor_ / n;
        uint8_t& height = grass[grassUpdateCursor_];
        if (pathCellType(x, y) != 1)
            height = 0;
        else if (groundLetsGrassGrow(x, y) && height < grassRegrowCap)
            height = static_cast<uint8_t>(height + grassRegrowStep);
    }
}

void GameMap::clearGrassHeight(int x0, int y0, int x1, int y1) {
    std::vector<uint8_t>& grass = getGrassHeightMap();
    const int last = static_cast<int>(landSize_) - 1;
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, last);
    y1 = std::min(y1, last);
    if (x0 > x1 || y0 > y1 || grass.size() < cellCount(landSize_))
        return;
    for (int y = y0; y <= y1; ++y)
        std::fill_n(grass.begin() + (static_cast<ptrdiff_t>(y) * landSize_ + x0), x1 - x0 + 1, uint8_t{0});
}

bool GameMap::fishing(const D3DXVECTOR2& position) {
    const float limit = static_cast<float>(landSize_) - 0.1f;
    if (!(position.x >= 0.0f && position.y >= 0.0f && position.x <= limit && position.y <= limit))
        return false;
    const size_t bit = static_cast<size_t>(position.x) + static_cast<size_t>(position.y) * landSize_;
    std::lock_guard<std::mutex> lock(fishMutex_);
    const uint64_t mask = uint64_t{1} << (bit % 64);
    if (bit / 64 >= fishGrid_.size() || !(fishGrid_[bit / 64] & mask))
        return false;
    fishGrid_[bit / 64] &= ~mask;
    return true;
}

bool GameMap::hasFish(uint32_t x, uint32_t y) const {
    if (x >= landSize_ || y >= landSize_)
        return false;
    const size_t bit = static_cast<size_t>(x) + static_cast<size_t>(y) * landSize_;
    std::lock_guard<std::mutex> lock(fishMutex_);
    return bit / 64 < fishGrid_.size() && (fishGrid_[bit / 64] >> (bit % 64)) & 1u;
}

void GameMap::calcFishBits() {
    const uint32_t n = landSize_;
    std::lock_guard<std::mutex> lock(fishMutex_);
    fishGrid_.assign((cellCount(landSize_) + 63) / 64, 0);
    for (uint32_t y = 0; y < n; ++y)
        for (uint32_t x = 0; x < n; ++x) {
            // Cells beyond the height array and cells at or below the water level.
            if (getCellHeight(static_cast<int>(x), static_cast<int>(y)) > 0.0f)
                continue;
            const size_t bit = static_cast<size_t>(x) + static_cast<size_t>(y) * n;
            fishGrid_[bit / 64] |= uint64_t{1} << (bit % 64);
        }
}

uint32_t GameMap::getFishRestockBudget() {
    return fishRestockBudget;
}

void GameMap::jobFishes(uint32_t spawnMilliseconds, uint32_t animationMilliseconds) {
    getSeaFish().update(animationMilliseconds);
    const uint32_t n = landSize_;
    if (n == 0)
        return;
    const GameParams& params = GameConfig::getInstance()->params;
    // A period of 0 would never use the budget up.
    const uint32_t period = std::max<uint32_t>(params.getUint("fishUpdateTime"), 1);
    const float fishK = params.getFloat("fishK");
    const float fishMinK = params.getFloat("fishMinK");
    fishRestockBudget += (n * n * spawnMilliseconds) >> 18;
    while (fishRestockBudget >= period) {
        const uint32_t x = static_cast<uint32_t>(randomNumber()) % n;
        const uint32_t y = static_cast<uint32_t>(randomNumber()) % n;
        const float h = getCellHeight(static_cast<int>(x), static_cast<int>(y));
        if (h <= 0.0f) {
            const size_t bit = static_cast<size_t>(x) + static_cast<size_t>(y) * n;
            const uint64_t mask = uint64_t{1} << (bit % 64);
            std::lock_guard<std::mutex> lock(fishMutex_);
            if (bit / 64 < fishGrid_.size() && !(fishGrid_[bit / 64] & mask)) {
                float chance = fishMinK - fishK * h;
                if (chance >= 100.0f)
                    chance = 100.0f;
                const float draw = static_cast<float>(randomNumber() % 10001) * 0.01f;
                if (chance > draw)
                    fishGrid_[bit / 64] |= mask;
            }
        }
        fishRestockBudget -= period;
    }
}

} // namespace QNL
