// The building's model: the prefab its state asks for, the scene brush and the pivots of that
// prefab, the extra brushes and lights of its script, and the transforms they hang on.
#include "game/buildings/Building.h"

#include "game/config/BuildingConfig.h"
#include "game/config/BuildingType.h"
#include "game/config/GameConfig.h"
#include "game/map/GameMap.h"
#include "game/world/BaseObject.h"

#include <Navigation/MapQuadTree.h>
#include <engine/core/Guarded.h>
#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>
#include <engine/lua/LuaMachine.h>
#include <engine/scene/Emitter.h>

#include <glm/gtc/matrix_transform.hpp>

#include <boost/random/uniform_int_distribution.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace QNL {

namespace {

// Pivots with these prefixes stand where citizens walk to, so they are moved onto the
// navigation tree like pivots given on the ground plane.
constexpr const char* walkedPivotPrefixes[] = {"Work_", "Build_"};
constexpr float pivotSnapRadius = 0.75f;
constexpr float pivotSnapStep = 0.05f;
constexpr uint32_t anyIsland = 0xFFFF;

// The turn about the vertical axis by angle: x' = x cos + z sin, z' = -x sin + z cos.
D3DXVECTOR3 modelTurn(const D3DXVECTOR3& v, float c, float s) {
    return D3DXVECTOR3(v.x * c + v.z * s, v.y, -v.x * s + v.z * c);
}

bool modelPivotNeedsSnap(const Pivot& pivot) {
    if (pivot.planarPosition)
        return true;
    for (const char* prefix : walkedPivotPrefixes)
        if (pivot.name.compare(0, std::strlen(prefix), prefix) == 0)
            return true;
    return false;
}

// Both keep the same sixteen floats: a row-vector matrix and its column-vector transpose.
D3DXMATRIX modelToD3DX(const glm::mat4& m) {
    D3DXMATRIX out;
    std::memcpy(&out, &m, sizeof out);
    return out;
}

D3DXVECTOR3 modelTranslationTimes(const D3DXMATRIX& local, const D3DXMATRIX& world) {
    const D3DXVECTOR3 at(local._41, local._42, local._43);
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &at, &world);
    return out;
}

} // namespace

// --- the prefab of the state ---

std::wstring Building::getStatePrefabName() const {
    const int32_t type = getType();
    if (!config || type == Planting || type == Road || type == Terra)
        return std::wstring();
    const uint32_t bits = flags.load();
    if (bits & BURNT)
        return config->burnedPrefab;
    if (bits & RUINED)
        return config->destroyPrefab;
    const std::vector<std::wstring>& steps = config->prefabSteps;
    if (steps.empty())
        return std::wstring();
    if (bits & (UPGRADING | REVERTING))
        return steps.back();
    const unsigned int state = getState();
    if (state == BUILDING_BUILT)
        return (isDamaged() || (bits & BURNING)) ? config->damagedPrefab : steps.back();
    const uint32_t levelTime = getUpgradeLevelTime();
    const uint32_t stage = levelTime == 0 ? 0 : buildWork / levelTime;
    if ((bits & COMPLETE) && (state == BUILDING_CONSTRUCTION || state == BUILDING_DEMOLITION))
        return steps[std::min<size_t>(stage, steps.size() - 1)];
    return std::wstring();
}

void Building::refreshPrefab() {
    const std::wstring name = getStatePrefabName();
    const bool changed = name != prefabName;
    if (changed) {
        modelName = name.empty() ? std::wstring() : GameConfig::getInstance()->getPrefabCfg(wideToUtf8(name)).collision;
        prefabName = name;
    }
    if (geometryDirty) {
        geometryDirty = false;
        updateWorldGeometry();
    } else if (changed) {
        updateWorldGeometry();
    }
}

void Building::updateModel() {
    guardedStep(QNL_HERE, "Building.updateModel", [&] {
        guardedStep(QNL_HERE, "Building.updateModel(enitter)", [&] {
            emitterMode = 0;
            if (emitter)
                emitter->enabled = 0;
        });
        guardedStep(QNL_HERE, "Building.updateModel(updateDoor)", [&] { updateDoorPoint(); });
        guardedStep(QNL_HERE, "Building.updateModel(updatePivots)", [&] { updatePivots(); });
        guardedStep(QNL_HERE, "Building.updateModel(brush)", [&] {
            removeModelBrush();
            const std::wstring name = getStatePrefabName();
            if (!name.empty())
                sceneHandle = GameMap::getInstance()->loadPrefab(name, getBuildingCenter(), false, angle, 1.0f);
        });
        guardedStep(QNL_HERE, "Building.updateModel(lua)", [&] { luaCallEx(BF_ON_PREFAB_CHANGE, funcMask); });
    });
}

void Building::removeModelBrush() {
    if (!sceneHandle.isValid())
        return;
    GameMap::getInstance()->removeBrush(sceneHandle);
    sceneHandle = BrushHandle();
}

// --- pivots ---

void Building::updatePivots() {
    guardedStep(QNL_HERE, "Building.updatePivots", [&] {
        guardedStep(QNL_HERE, "Building.updatePivots(main)", [&] {
            // The centre may ask the script for the height: taken before the pivots are locked.
            const std::wstring name = getStatePrefabName();
            const D3DXVECTOR3 centre = name.empty() ? D3DXVECTOR3(0.0f, 0.0f, 0.0f) : getBuildingCenter();
            std::lock_guard<std::mutex> lock(pivotsMutex);
            pivots.clear();
            if (name.empty())
                return;
            const PrefabCfg prefab = GameConfig::getInstance()->getPrefabCfg(wideToUtf8(name));
            pivots.reserve(prefab.pivots.size());
            const float c = std::cos(angle), s = std::sin(angle);
            const MapQuadTree* tree = GameMap::getInstance()->getQuadTree();
            for (Pivot pivot : prefab.pivots) {
                pivot.position = modelTurn(pivot.position, c, s) + centre;
                if (modelPivotNeedsSnap(pivot)) {
                    bool found = false;
                    guardedStep(QNL_HERE, "Building.updatePivots(find node)", [&] {
                        const D3DXVECTOR2 at(pivot.position.x, pivot.position.z);
                        D3DXVECTOR2 node = at;
                        found = tree && tree->findNearestNode(pivotSnapRadius, at, &node, anyIsland, pivotSnapStep);
                        if (found)
                            pivot.position = D3DXVECTOR3(node.x, 0.0f, node.y);
                    });
                    if (!found)
                        continue;
                }
                const D3DXVECTOR3 size = modelTurn(pivot.size, c, s);
                pivot.size = D3DXVECTOR3(std::fabs(size.x), std::fabs(size.y), std::fabs(size.z));
                pivot.direction = modelTurn(pivot.direction, c, s);
                pivots.push_back(Pivot::makeOwned(pivot, weak_from_this()));
            }
        });
        guardedStep(QNL_HERE, "Building.updatePivots(luaCallEx)", [&] {
            LuaMutexGuard lock(*this);
            luaCallEx(BF_ON_PIVOTS_GENERATION, funcMask);
        });
    });
}

// --- transforms ---

D3DXVECTOR3 Building::getBuildingCenter() const {
    // getPos3D only refreshes its cache: the building itself stays as it is.
    const D3DXVECTOR3 position = const_cast<Building*>(this)->getPos3D();
    return D3DXVECTOR3(center.x, position.y, center.y);
}

D3DXMATRIX Building::getWorldMatrix() const {
    const float c = std::cos(angle), s = std::sin(angle);
    const D3DXVECTOR3 at = getBuildingCenter();
    return D3DXMATRIX(c, 0.0f, -s, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, s, 0.0f, c, 0.0f, at.x, at.y, at.z, 1.0f);
}

glm::mat4 Building::getMatrix() const {
    const D3DXVECTOR3 at = getBuildingCenter();
    return glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(at.x, at.y, at.z)), angle, glm::vec3(0.0f, 1.0f, 0.0f));
}

BuildingArea Building::getFoundationArea() const {
    const D3DXVECTOR2 position = getPos();
    if (config && config->foundationWidth != 0 && config->foundationLength != 0) {
        const float width = static_cast<float>(config->foundationWidth);
        const float length = static_cast<float>(config->foundationLength);
        const D3DXVECTOR3 offset(
            static_cast<float>(config->foundationOffsetX) + width * 0.5f - static_cast<float>(getWidthDefault()) * 0.5f,
            0.0f,
            static_cast<float>(config->foundationOffsetZ) + length * 0.5f -
                static_cast<float>(getLengthDefault()) * 0.5f);
        const D3DXVECTOR3 turned = modelTurn(offset, std::cos(angle), std::sin(angle));
        return BuildingArea::oriented(D3DXVECTOR2(position.x + turned.x, position.y + turned.z), width, length, angle);
    }
    return BuildingArea::oriented(position, std::trunc(static_cast<float>(getWidthDefault()) * 0.75f),
                                  std::trunc(static_cast<float>(getLengthDefault()) * 0.75f), angle);
}

// --- extra brushes ---

uint32_t Building::loadPrefab(const std::string& name) {
    const BrushHandle handle =
        GameMap::getInstance()->loadPrefab(utf8ToWide(name), D3DXVECTOR3(0.0f, 0.0f, 0.0f), false, 0.0f, 1.0f);
    // A script's missing prefab is its mistake, not the game's: logged, and no brush (key 0).
    if (!handle.isValid()) {
        QLOG(3) << "ERROR! Can't load prefab [" << name << "] in building";
        return 0;
    }
    const uint32_t key = newObjectUID();
    brushes.emplace_back(handle, key);
    return key;
}

void Building::setBrushTransform(uint32_t key, const glm::mat4& local) {
    for (BuildingBrush& brush : brushes)
        if (brush.key == key) {
            brush.local = modelToD3DX(local);
            brush.dirty = true;
            return;
        }
}

void Building::removeBrush(uint32_t key) {
    const auto collision = std::find_if(additionCollisions.begin(), additionCollisions.end(),
                                        [key](const AdditionCollision& c) { return static_cast<uint32_t>(c.brushKey) == key; });
    if (collision != additionCollisions.end()) {
        additionCollisions.erase(collision);
        geometryDirty = true;
    }
    const auto brush =
        std::find_if(brushes.begin(), brushes.end(), [key](const BuildingBrush& b) { return b.key == key; });
    if (brush == brushes.end())
        return;
    if (brush->isValid())
        GameMap::getInstance()->removeBrush(*brush);
    brushes.erase(brush);
}

void Building::cleanupBrushes() {
    for (const BuildingBrush& brush : brushes)
        if (brush.isValid())
            GameMap::getInstance()->removeBrush(brush);
    brushes.clear();
    additionCollisions.clear();
    geometryDirty = true;
}

void Building::getBrushes(std::vector<BrushHandle>& handles) const {
    if (sceneHandle.isValid())
        handles.push_back(sceneHandle);
    for (const BuildingBrush& brush : brushes)
        if (brush.isValid())
            handles.push_back(brush);
}

// --- lights ---

uint32_t Building::addLight(const D3DXVECTOR3& offset, int32_t kind, const D3DXVECTOR3& vector, int32_t value) {
    std::lock_guard<std::mutex> lock(lightsMutex);
    BuildingLight record;
    record.local._41 = offset.x;
    record.local._42 = offset.y;
    record.local._43 = offset.z;
    // The script's first number is the light's radius, its vector the colour.
    record.id = GameMap::getInstance()->addLight(modelTranslationTimes(record.local, getWorldMatrix()),
                                                 static_cast<float>(kind), vector, value);
    lights.push_back(record);
    return record.id;
}

void Building::setLightTransform(uint32_t id, const glm::mat4& local) {
    std::lock_guard<std::mutex> lock(lightsMutex);
    const auto record =
        std::find_if(lights.begin(), lights.end(), [id](const BuildingLight& l) { return l.id == id; });
    if (record == lights.end())
        return;
    record->local = modelToD3DX(local);
    const D3DXVECTOR3 position = modelTranslationTimes(record->local, getWorldMatrix());
    GameMap::getInstance()->setLightPosition(id, position);
}

void Building::removeLight(uint32_t id) {
    std::lock_guard<std::mutex> lock(lightsMutex);
    const auto record =
        std::find_if(lights.begin(), lights.end(), [id](const BuildingLight& l) { return l.id == id; });
    if (record == lights.end())
        return;
    GameMap::getInstance()->removeLight(id);
    lights.erase(record);
}

void Building::cleanupLights() {
    std::lock_guard<std::mutex> lock(lightsMutex);
    if (GameMap::hasInstance())
        for (const BuildingLight& record : lights)
            GameMap::getInstance()->removeLight(record.id);
    lights.clear();
}

void Building::removeBrushesAndLights() {
    if (GameMap::hasInstance())
        for (const BuildingBrush& brush : brushes)
            if (brush.isValid())
                GameMap::getInstance()->removeBrush(brush);
    brushes.clear();
    cleanupLights();
}

// --- requests of the script ---

void Building::setModelDirty() {
    GameMap::getInstance()->addVisualUpdateBuilding(getUID());
}

void Building::randReset() {
    random.seed(static_cast<uint32_t>(area.y0) * 1000u + static_cast<uint32_t>(area.x0));
}

int32_t Building::rand(int32_t min, int32_t max) {
    // A reversed range would be undefined for the distribution: it gives min, as an empty one does.
    if (max <= min)
        return min;
    return boost::random::uniform_int_distribution<int32_t>(min, max)(random);
}

} // namespace QNL
