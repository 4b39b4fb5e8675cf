// The field's work cycle, water and growth: the part of the building tick that a planted
// field runs once built, and the field operations of the scripts.
#include "game/buildings/Building.h"

#include "game/buildings/PlantCell.h"
#include "game/config/BuildingConfig.h"
#include "game/config/BuildingType.h"
#include "game/config/GameConfig.h"
#include "game/config/PlantConfig.h"
#include "game/map/GameMap.h"
#include "game/world/GameTime.h"

#include <engine/core/Log.h>
#include <engine/core/MathUtils.h>
#include <engine/lua/LuaMachine.h>
#include <engine/lua/LuaStackValue.h>

#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace QNL {

namespace {

// The phases of the work cycle; phase p works on the cells in state p.
enum FieldPhase : int32_t {
    FIELD_SOWING = 0,
    FIELD_GROWING = 1,
    FIELD_RIPENING = 2,
    FIELD_HARVEST = 3,
    FIELD_END = 4,
};

constexpr uint16_t fieldGrowPeriod = 10000;
constexpr uint16_t fieldWaterPeriod = 1000;
// At most one full cycle of phases per tick (each harvest passes ripening and harvest once
// more): a field without any work stops there.
uint32_t fieldPhaseAdvancesMax(const PlantConfig& plant) {
    return 2 * std::min(plant.harvestCount, 255u) + 6;
}

float fieldTemperature() {
    return GameTime::getInstance()->getTemperature();
}

const GameParams& fieldParams() {
    return GameConfig::getInstance()->params;
}

// Border cells do not count.
uint32_t fieldInnerCells(int32_t widthCells, int32_t lengthCells) {
    const int64_t inner = static_cast<int64_t>(lengthCells - 2) * (widthCells - 2);
    return static_cast<uint32_t>(std::max<int64_t>(1, inner));
}

// The reach of a scarecrow search around a field, computed once.
float fieldScarecrowSearchRadius() {
    static const float radius = [] {
        const GameParams& params = fieldParams();
        const float field =
            static_cast<float>(params.getUint("fieldCellSize") * params.getUint("fieldSizeMax"));
        const float garden =
            static_cast<float>(params.getUint("gardenCellSize") * params.getUint("gardenSizeMax"));
        return std::max(field, garden) + params.getFloat("scarecrowActionRadius");
    }();
    return radius;
}

float fieldDistanceSquared(const D3DXVECTOR2& a, const D3DXVECTOR2& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// The cells are about to move: a box a script keeps of one of them holds no cell from now on.
void releaseCellBoxes(Building& field, const std::vector<PlantCell>& cells) {
    if (cells.empty())
        return;
    lua_State* L = field.getLuaState();
    if (!L)
        return;
    LuaMutexGuard lock(L);
    const int top = lua_gettop(L);
    if (pushObjectBox(L, &field))
        releaseMemberBoxesIn(L, -1, cells.data(), cells.data() + cells.size());
    lua_settop(L, top);
}

} // namespace

std::string Building::setPlantType(const std::string& name) {
    plantType = name;
    applyPlantType();
    return name;
}

void Building::applyPlantType() {
    if (plantType.empty() || (plantCfg && plantCfg->getName() == plantType))
        return;
    for (const PlantCell& cell : plantCells)
        if (cell.getState() != PLANT_CELL_EMPTY)
            return;
    plantCfg = PlantCell::findPlantConfig(plantType);
    if (!plantCfg)
        return;
    setWorkMode("work_res", plantCfg->getResourceOut());
    for (PlantCell& cell : plantCells)
        cell.setPlantCfg(plantCfg);
}

bool Building::isColdForPlants() const {
    return static_cast<float>(fieldParams().getUint("plantDieTemp")) >= fieldTemperature();
}

uint32_t Building::getWaterMax() const {
    return fieldParams().getUint("squareMeterMaxWater") * fieldInnerCells(widthCells, lengthCells);
}

float Building::getHumidity() const {
    const uint32_t most = getWaterMax();
    return most == 0 ? 0.0f : static_cast<float>(water) / static_cast<float>(most);
}

bool Building::isNormalHumidity() const {
    if (!plantCfg)
        return true;
    const float humidity = getHumidity();
    return plantCfg->humidityMin <= humidity && humidity <= plantCfg->humidityMax;
}

void Building::publishActualCells(std::vector<int32_t>&& cells) {
    std::lock_guard<std::mutex> lock(actualCellsMutex);
    actualCells = std::move(cells);
}

uint32_t Building::getActualCellCount() const {
    std::lock_guard<std::mutex> lock(actualCellsMutex);
    return static_cast<uint32_t>(actualCells.size());
}

int32_t Building::getActualCellIndex(uint32_t i) const {
    std::lock_guard<std::mutex> lock(actualCellsMutex);
    return i < actualCells.size() ? actualCells[i] : -1;
}

std::vector<int32_t> Building::getActualCells() const {
    std::lock_guard<std::mutex> lock(actualCellsMutex);
    return actualCells;
}

bool Building::collectPhaseCells(std::vector<int32_t>& work, uint32_t& emptyCells) {
    bool allDone = true;
    std::vector<std::pair<uint32_t, int32_t>> keyed;
    const int32_t phase = plantWorkStatus;
    for (size_t i = 0; i < plantCells.size(); ++i) {
        PlantCell& cell = plantCells[i];
        const int32_t index = static_cast<int32_t>(i);
        switch (phase) {
        case FIELD_GROWING:
        case FIELD_RIPENING:
            if (cell.getState() != phase)
                break;
            allDone = false;
            if (!cell.isReserve())
                keyed.emplace_back(cell.getTime(), index);
            break;
        case FIELD_HARVEST:
            if (cell.getState() != PLANT_CELL_RIPE)
                break;
            if (cell.getHarvestCount() == 0)
                cell.setHarvestCount(1);
            if (static_cast<uint32_t>(cell.getHarvestCount()) != harvestCount)
                break;
            allDone = false;
            if (!cell.isReserve())
                keyed.emplace_back(cell.getResourceCount(), index);
            break;
        case FIELD_SOWING:
        case FIELD_END:
            if (cell.getState() != phase)
                break;
            allDone = false;
            if (phase == FIELD_SOWING)
                ++emptyCells;
            if (!cell.isReserve())
                work.push_back(index);
            break;
        default:
            break;
        }
    }
    if (phase == FIELD_HARVEST)
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
    else
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& entry : keyed)
        work.push_back(entry.second);
    return allDone;
}

void Building::advanceFieldPhase() {
    switch (plantWorkStatus) {
    case FIELD_SOWING:
        plantWorkStatus = FIELD_GROWING;
        break;
    case FIELD_GROWING:
        plantWorkStatus = plantCfg->ripenTime != 0 ? FIELD_RIPENING : FIELD_HARVEST;
        harvestCount = plantCfg->harvestCount;
        break;
    case FIELD_RIPENING:
        plantWorkStatus = FIELD_HARVEST;
        break;
    case FIELD_HARVEST:
        if (plantCfg->ripenTime == 0) {
            plantWorkStatus = FIELD_SOWING;
        } else {
            if (harvestCount > 0)
                --harvestCount;
            plantWorkStatus = harvestCount > 0 ? FIELD_RIPENING : FIELD_END;
        }
        break;
    default:
        // FIELD_END, and a phase a save could hold that the cycle does not know.
        plantWorkStatus = FIELD_SOWING;
        break;
    }
}

void Building::refreshWorkCells() {
    if (!plantCfg)
        return;
    if (isColdForPlants()) {
        publishActualCells({});
        return;
    }
    const float temperature = fieldTemperature();
    std::vector<int32_t> work;
    const uint32_t advancesMax = fieldPhaseAdvancesMax(*plantCfg);
    for (uint32_t advances = 0; advances < advancesMax; ++advances) {
        work.clear();
        uint32_t emptyCells = 0;
        bool allDone = collectPhaseCells(work, emptyCells);
        if (plantWorkStatus == FIELD_SOWING && temperature < static_cast<float>(plantCfg->temperatureMin)) {
            // Nothing is sown while it is colder than the plant wants.
            if (emptyCells == plantCells.size()) {
                publishActualCells({});
                return;
            }
            allDone = true;
        }
        if (!allDone) {
            publishActualCells(std::move(work));
            return;
        }
        advanceFieldPhase();
    }
    publishActualCells({});
}

void Building::updateField(uint64_t step) {
    applyPlantType();
    if (!plantCfg)
        return;
    const bool cold = isColdForPlants();
    if (!cold) {
        if (humidityTimeout != 0)
            humidityTimeout = step >= static_cast<uint64_t>(humidityTimeout)
                                  ? 0
                                  : static_cast<uint16_t>(humidityTimeout - step);
        if (humidityTimeout == 0) {
            const int64_t rain = static_cast<int64_t>(GameTime::getInstance()->getRainFallPositive()) *
                                 fieldInnerCells(widthCells, lengthCells);
            const int64_t next = rain - plantCfg->waterAbsorption + water;
            water = static_cast<int32_t>(std::clamp<int64_t>(next, 0, getWaterMax()));
            humidityTimeout = fieldWaterPeriod;
        }
    }
    growTimer = static_cast<uint16_t>(growTimer + static_cast<uint16_t>(step));
    if (growTimer < fieldGrowPeriod)
        return;
    growTimer = static_cast<uint16_t>(growTimer - fieldGrowPeriod);
    growPlants(cold);
}

void Building::growPlants(bool cold) {
    const GameParams& params = fieldParams();
    const float scarecrowRadius = params.getFloat("scarecrowActionRadius");
    const float scarecrowBonus = params.getFloat("scarecrowGrowBonus");
    const float searchRadius = fieldScarecrowSearchRadius();
    GameMap* map = GameMap::getInstance();
    const ObjectList<Building> scarecrows = map->getBuildingsOfKindInRadius(
        Scarecrow, BUILDING_BUILT, getPos().x, getPos().y, searchRadius * searchRadius);
    const float technology = map->getTechnologiesBonus(1);
    const bool humidityOk = isNormalHumidity();
    for (PlantCell& cell : plantCells) {
        const PlantConfig* plant = cell.getPlantCfg();
        if (!plant)
            continue;
        uint32_t bonus = 10000;
        for (const std::shared_ptr<Building>& scarecrow : scarecrows) {
            if (fieldDistanceSquared(scarecrow->getPos(), cell.getPos()) <=
                scarecrowRadius * scarecrowRadius) {
                bonus += truncateToUint32(double(scarecrowBonus) * 10000.0);
                break;
            }
        }
        // Bonuses of technologies multiply: beyond 32 bits the step is held at the end.
        cell.addTime(truncateToUint32(static_cast<double>(static_cast<float>(bonus) * technology)), humidityOk);
        if (cold)
            freezeCell(cell);
    }
}

void Building::freezeCell(PlantCell& cell) {
    const PlantConfig* plant = cell.getPlantCfg();
    if (plant->harvestCount <= 1) {
        if (cell.getState() != PLANT_CELL_EMPTY)
            cell.setState(PLANT_CELL_EMPTY);
        return;
    }
    const bool ripening = cell.getState() == PLANT_CELL_RIPENING && cell.getTime() != 0;
    if (!ripening && cell.getState() != PLANT_CELL_RIPE)
        return;
    if (cell.getHarvestCount() >= 2) {
        cell.setHarvestCount(static_cast<uint8_t>(cell.getHarvestCount() - 1));
        cell.setState(PLANT_CELL_RIPENING);
    } else {
        cell.setHarvestCount(0);
        cell.setState(PLANT_CELL_WITHERED);
    }
}

int32_t Building::getCellByPos(const D3DXVECTOR2& point) const {
    const float c = getCellSize();
    if (c <= 0.0f)
        return -1;
    const uint32_t columns = getWidthCells();
    const uint32_t rows = getLengthCells();
    const float h = static_cast<float>(columns) * c * 0.5f;
    const float v = static_cast<float>(rows) * c * 0.5f;
    const D3DXVECTOR2 p = getPos();
    if (!(p.x - h < point.x && point.x < p.x + h && p.y - v < point.y && point.y < p.y + v))
        return -1;
    const int32_t row = static_cast<int32_t>((point.y - (p.y - v)) / c);
    const int32_t column = static_cast<int32_t>((point.x - (p.x - h)) / c);
    return row * static_cast<int32_t>(columns) + column;
}

float Building::getGrowShare() const {
    float total = 0.0f;
    float progress = 0.0f;
    for (const PlantCell& cell : plantCells) {
        const PlantConfig* plant = cell.getPlantCfg();
        if (!plant)
            continue;
        const float grow = static_cast<float>(plant->growTime);
        const float ripen = static_cast<float>(plant->ripenTime);
        const float grown = static_cast<float>(cell.getTime());
        switch (cell.getState()) {
        case PLANT_CELL_GROWING:
            progress += grown;
            break;
        case PLANT_CELL_RIPENING:
            progress += grow + grown;
            break;
        case PLANT_CELL_RIPE:
            progress += grow + ripen;
            break;
        default:
            continue;
        }
        total += grow + ripen;
    }
    return total > 0.0f ? progress / total : 0.0f;
}

void Building::instantlyHarvest() {
    bool changed = false;
    for (PlantCell& cell : plantCells) {
        const PlantConfig* plant = cell.getPlantCfg();
        if (cell.getState() == PLANT_CELL_RIPENING) {
            cell.setState(PLANT_CELL_RIPE);
            changed = true;
        } else if (cell.getState() == PLANT_CELL_GROWING && plant && plant->ripenTime == 0) {
            cell.setHarvestCount(1);
            cell.setState(PLANT_CELL_RIPE);
            harvestCount = 1;
            changed = true;
        }
    }
    if (changed)
        plantWorkStatus = FIELD_HARVEST;
}

void Building::initPlantCells() {
    if (!plantType.empty()) {
        plantCfg = PlantCell::findPlantConfig(plantType);
        if (plantCfg)
            setWorkMode("work_res", plantCfg->getResourceOut());
        else
            QLOG(0) << "plant not found [" << plantType << "]";
    }
    const float s = getCellSize();
    const uint32_t n = getCellCount();
    // A field too small for a whole cell still has its one cell.
    const uint32_t columns = std::max(1u, getWidthCells());
    const D3DXVECTOR2 position = getPos();
    const D3DXVECTOR2 low = area.getPtMin(), high = area.getPtMax();
    const float w = static_cast<float>(static_cast<int32_t>(high.x - low.x + 0.0001f) - 2);
    const float l = static_cast<float>(static_cast<int32_t>(high.y - low.y + 0.0001f) - 2);
    if (plantCells.capacity() - plantCells.size() < n)
        releaseCellBoxes(*this, plantCells);
    plantCells.reserve(plantCells.size() + n);
    for (uint32_t i = 0; i < n; ++i) {
        const float x = position.x - w / 2.0f + s * static_cast<float>(i % columns) + s / 2.0f;
        const float z = position.y - l / 2.0f + s * static_cast<float>(i / columns) + s / 2.0f;
        plantCells.emplace_back(D3DXVECTOR2(x, z), plantCfg);
    }
    // A field one or two cells across has no inner cells: nothing to pay per ninth of them.
    const int64_t inner = std::max<int64_t>(0, (static_cast<int64_t>(lengthCells) - 2) *
                                                   (static_cast<int64_t>(widthCells) - 2));
    const float ninths = std::ceil(static_cast<float>(inner) * 0.11111111f);
    const uint32_t k =
        ninths < 4294967296.0f ? static_cast<uint32_t>(ninths) : std::numeric_limits<uint32_t>::max();
    for (const auto& entry : config->buildResources)
        cellBuildResources[entry.first] = entry.second * k;
    if (upgradeConfig)
        for (const auto& entry : upgradeConfig->buildResources)
            cellUpgradeResources[entry.first] = entry.second * n;
}

PlantCell* Building::GetPlantCell(uint32_t i) {
    return i < plantCells.size() ? &plantCells[i] : nullptr;
}

uint32_t Building::getCurResourceCount() const {
    uint32_t total = 0;
    for (const PlantCell& cell : plantCells)
        total += cell.getResourceCount();
    return total;
}

uint32_t Building::getMaxResourceCount() const {
    uint32_t total = 0;
    for (const PlantCell& cell : plantCells)
        if (cell.getPlantCfg())
            total += cell.getPlantCfg()->resourceCount;
    return total;
}

} // namespace QNL
