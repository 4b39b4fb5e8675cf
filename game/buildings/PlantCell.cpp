#include "game/buildings/PlantCell.h"

#include "game/config/GameConfig.h"
#include "game/map/GameMap.h"
#include "game/world/GameTime.h"

#include <engine/core/Log.h>
#include <engine/core/MathUtils.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <engine/core/RandomStream.h>

namespace QNL {

namespace {

constexpr float plantCellPi = 3.14159265358979f;

uint8_t plantCellByte(const pugi::xml_node& node, const char* key) {
    return static_cast<uint8_t>(node.attribute(key).as_uint(0));
}

bool plantCellTruthText(const char* text) {
    const char c = text ? text[0] : '\0';
    return c == '1' || c == 't' || c == 'T' || c == 'y' || c == 'Y';
}

} // namespace

const PlantConfig* PlantCell::findPlantConfig(const std::string& name) {
    if (name.empty())
        return nullptr;
    const GameConfig* config = GameConfig::getInstance();
    return config->hasPlantCfg(name) ? &config->getPlantCfg(name) : nullptr;
}

PlantCell::PlantCell(const D3DXVECTOR2& pos, const PlantConfig* config) : pos(pos) {
    if (config)
        setPlantCfg(config);
}

PlantCell::~PlantCell() {
    removeBrush();
}

PlantCell::PlantCell(PlantCell&& other) noexcept
    : brush(std::exchange(other.brush, BrushHandle())), plantCfg(other.plantCfg), pos(other.pos),
      time(other.time), harvestCount(other.harvestCount), state(other.state), angle(other.angle),
      variant(other.variant), reserve(other.reserve) {}

PlantCell& PlantCell::operator=(PlantCell&& other) noexcept {
    if (this != &other) {
        removeBrush();
        brush = std::exchange(other.brush, BrushHandle());
        plantCfg = other.plantCfg;
        pos = other.pos;
        time = other.time;
        harvestCount = other.harvestCount;
        state = other.state;
        angle = other.angle;
        variant = other.variant;
        reserve = other.reserve;
    }
    return *this;
}

void PlantCell::drawAngle() {
    // One allowed rotation gives 255; a plant without rotations keeps 0.
    const int32_t count = plantCfg->anglesCount;
    if (count <= 0) {
        angle = 0;
        return;
    }
    const uint32_t i = count == 1 ? 1u : static_cast<uint32_t>(randomNumber() % count);
    angle = static_cast<uint8_t>(static_cast<uint8_t>(255 / count) * i);
}

void PlantCell::drawVariant() {
    const size_t variants = plantCfg->growPrefabs.size();
    variant = variants <= 1 ? 0 : static_cast<uint8_t>(static_cast<size_t>(randomNumber()) % variants);
}

void PlantCell::setPlantCfg(const PlantConfig* config) {
    plantCfg = config;
    if (!plantCfg)
        return;
    drawAngle();
    drawVariant();
}

void PlantCell::setState(uint8_t newState) {
    state = newState;
    if (state == PLANT_CELL_EMPTY) {
        time = 0;
        if (plantCfg) {
            drawAngle();
            drawVariant();
        }
    } else if (state == PLANT_CELL_GROWING || state == PLANT_CELL_RIPENING) {
        time = 0;
    }
    updateModel();
}

void PlantCell::addTime(uint32_t ms, bool fullSpeed) {
    if (!plantCfg || state == PLANT_CELL_EMPTY || state == PLANT_CELL_WITHERED)
        return;
    const float temperature = GameTime::getInstance()->getTemperature();
    const uint32_t slowed = truncateToUint32(static_cast<double>(ms) * plantCfg->growthDeceleration);
    uint32_t add = 0;
    if (temperature >= static_cast<float>(plantCfg->temperatureMin))
        add = fullSpeed ? ms : slowed;
    else if (state == PLANT_CELL_GROWING && plantCfg->harvestCount > 1)
        add = slowed; // only perennials grow on in the cold
    if (add != 0)
        setTime(add > UINT32_MAX - time ? UINT32_MAX : time + add);
}

uint32_t PlantCell::growthStage(uint32_t t) const {
    if (!plantCfg || variant >= plantCfg->growPrefabs.size() || plantCfg->growPrefabs[variant].empty())
        return 0;
    const uint32_t n = static_cast<uint32_t>(plantCfg->growPrefabs[variant].size());
    const uint32_t length = static_cast<uint32_t>(std::max(plantCfg->growTime, 0)) / n;
    if (length == 0)
        return n - 1;
    return std::min(t / length, n - 1);
}

void PlantCell::setTime(uint32_t t) {
    const uint32_t old = time;
    time = t;
    if (!plantCfg)
        return;
    const uint32_t growTime = static_cast<uint32_t>(std::max(plantCfg->growTime, 0));
    const uint32_t ripenTime = static_cast<uint32_t>(std::max(plantCfg->ripenTime, 0));
    switch (state) {
    case PLANT_CELL_GROWING:
        if (t >= growTime) {
            if (ripenTime == 0) {
                time = growTime;
                harvestCount = 1;
                state = PLANT_CELL_RIPE;
                // A step past several stages must not keep the model of an early one.
                if (growthStage(old) != growthStage(time))
                    removeBrush();
            } else {
                time = 0;
                state = PLANT_CELL_RIPENING;
                if (harvestCount == 0)
                    harvestCount = static_cast<uint8_t>(plantCfg->harvestCount);
            }
        } else if (growthStage(old) != growthStage(time)) {
            removeBrush();
        }
        updateModel();
        break;
    case PLANT_CELL_RIPENING:
        if (t >= ripenTime) {
            time = ripenTime;
            state = PLANT_CELL_RIPE;
            updateModel();
        }
        break;
    case PLANT_CELL_RIPE:
        if (ripenTime != 0) {
            time = std::min(t, ripenTime);
            if (time == old || time != ripenTime)
                return;
            updateModel();
        } else {
            time = std::min(t, growTime);
            if (time == old)
                return;
            if (growthStage(old) != growthStage(time))
                removeBrush();
            updateModel();
        }
        break;
    default:
        break;
    }
}

const PlantVisual* PlantCell::variantModel(const std::vector<PlantVisual>& models) const {
    if (models.empty())
        return nullptr;
    return variant < models.size() ? &models[variant] : &models.front();
}

void PlantCell::updateModel() {
    if (state == PLANT_CELL_EMPTY) {
        placeModel(std::wstring(), 1.0f);
        return;
    }
    // A script may set a state on a cell without a plant: its model stays as it is.
    if (!plantCfg)
        return;
    const PlantVisual* model = nullptr;
    switch (state) {
    case PLANT_CELL_GROWING:
        showGrowthModel();
        return;
    case PLANT_CELL_RIPENING:
        model = variantModel(plantCfg->ripenPrefab);
        break;
    case PLANT_CELL_RIPE:
        if (plantCfg->ripenTime == 0) {
            showGrowthModel();
            return;
        }
        model = variantModel(time < static_cast<uint32_t>(plantCfg->ripenTime) ? plantCfg->ripenPrefab
                                                                               : plantCfg->harvestPrefab);
        break;
    case PLANT_CELL_WITHERED:
        model = variantModel(plantCfg->chopPrefab);
        break;
    default:
        return;
    }
    if (model)
        placeModel(model->prefab, model->scaleEnd);
    else
        placeModel(std::wstring(), 1.0f);
}

void PlantCell::showGrowthModel() {
    if (variant >= plantCfg->growPrefabs.size() || plantCfg->growPrefabs[variant].empty()) {
        placeModel(std::wstring(), 1.0f);
        return;
    }
    const std::vector<PlantVisual>& stages = plantCfg->growPrefabs[variant];
    const uint32_t n = static_cast<uint32_t>(stages.size());
    const uint32_t length = static_cast<uint32_t>(std::max(plantCfg->growTime, 0)) / n;
    const uint32_t s = growthStage(time);
    const PlantVisual& stage = stages[s];
    float scale = stage.scaleEnd;
    if (length != 0) {
        const uint32_t within = time - s * length;
        scale = stage.scaleStart +
                (stage.scaleEnd - stage.scaleStart) * static_cast<float>(within) / static_cast<float>(length);
    }
    if (brush.isValid())
        updateBrush(scale);
    else
        placeModel(stage.prefab, scale);
}

float PlantCell::yaw() const {
    return static_cast<float>(angle) * plantCellPi / 128.0f;
}

void PlantCell::placeModel(const std::wstring& prefab, float scale) {
    removeBrush();
    if (prefab.empty())
        return;
    GameMap* map = GameMap::getInstance();
    const float height = map->getTerrainHeight(pos.x, pos.y);
    brush = map->loadPrefab(prefab, D3DXVECTOR3(pos.x, height, pos.y), false, yaw(), scale);
    if (brush.isValid()) {
        // Under the scene's lock: a removal in the same block moves its last brush, maybe this one.
        std::lock_guard<std::mutex> lock(map->getSceneMutex());
        brush.setInstanceParams(
            D3DXVECTOR4(1.0f, 1.0f, 1.0f, plantCfg && !plantCfg->growInfo.empty() ? 1.0f : 0.0f));
    }
}

void PlantCell::removeBrush() {
    if (!brush.isValid())
        return;
    // Without a map the scene and the brush are gone already.
    if (GameMap::hasInstance())
        GameMap::getInstance()->removeBrush(brush);
    brush = BrushHandle();
}

void PlantCell::updateBrush(float scale) {
    if (!brush.isValid())
        return;
    const float height = GameMap::getInstance()->getTerrainHeight(pos.x, pos.y);
    brush.setTransform(makeBrushTransform(yaw(), scale, D3DXVECTOR3(pos.x, height, pos.y)));
}

uint32_t PlantCell::getResourceCount() const {
    if (!plantCfg || state == PLANT_CELL_EMPTY || state == PLANT_CELL_WITHERED)
        return 0;
    float f = 0.0f;
    if (plantCfg->ripenTime != 0) {
        if (state == PLANT_CELL_GROWING)
            return 0;
        f = static_cast<float>(time) / static_cast<float>(plantCfg->ripenTime);
    } else if (plantCfg->growTime > 0) {
        f = static_cast<float>(time) / static_cast<float>(plantCfg->growTime);
    }
    // A count the table gave as a negative number reads as a huge one: the yield stays in range.
    return truncateToUint32(f * (f + 1.0f) * static_cast<float>(plantCfg->resourceCount) * 0.5f);
}

void PlantCell::save(pugi::xml_node& node) const {
    if (reserve)
        node.append_attribute("rsrv") = 1;
    if (state == PLANT_CELL_EMPTY)
        return;
    if (time != 0)
        node.append_attribute("time") = time;
    node.append_attribute("s") = static_cast<unsigned>(state);
    if (angle != 0)
        node.append_attribute("a") = static_cast<unsigned>(angle);
    if (variant != 0)
        node.append_attribute("t") = static_cast<unsigned>(variant);
    if (harvestCount != 0)
        node.append_attribute("hc") = static_cast<unsigned>(harvestCount);
}

void PlantCell::load(const pugi::xml_node& node, uint32_t version) {
    if (version >= 8) {
        reserve = node.attribute("rsrv").as_int(0) != 0;
    } else {
        const std::string name = node.attribute("n").as_string("");
        setPlantCfg(findPlantConfig(name));
        reserve = plantCellTruthText(node.attribute("reserve").as_string(""));
    }
    state = plantCellByte(node, "s");
    angle = plantCellByte(node, "a");
    variant = plantCellByte(node, "t");
    harvestCount = plantCellByte(node, "hc");
    time = node.attribute("time").as_uint(0);
    if (state > PLANT_CELL_WITHERED || (state != PLANT_CELL_EMPTY && !plantCfg)) {
        QLOG(2) << "WARNING! PlantCell bad state " << static_cast<unsigned>(state)
                << (plantCfg ? "" : " without a plant") << ", cell emptied";
        state = PLANT_CELL_EMPTY;
        time = 0;
    }
    if (plantCfg && variant >= plantCfg->growPrefabs.size())
        drawVariant();
    updateModel();
}

} // namespace QNL
