#include "game/map/GameMap.h"

#include "game/buildings/Building.h"
#include "game/citizens/Human.h"
#include "game/config/DiscoveryConfig.h"
#include "game/config/GameConfig.h"
#include "game/script/GameLuaMachine.h"
#include "game/world/Ability.h"
#include "game/world/GameResource.h"
#include "game/world/IconsObject.h"

#include <engine/core/Guarded.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace QNL {

D3DXMATRIX makeBrushTransform(float yaw, float scale, const D3DXVECTOR3& position) {
    const float c = std::cos(yaw) * scale;
    const float s = std::sin(yaw) * scale;
    return D3DXMATRIX(c, 0, -s, 0, 0, scale, 0, 0, s, 0, c, 0, position.x, position.y, position.z, 1);
}

GameMap::GameMap() : GameLuaObject(0, "GameMap") {}

GameMap::~GameMap() {
    deleteIconsObjects();
}

void GameMap::updateVillageResurces() {
    guardedStep(QNL_HERE, "GameMap.updateVillageResurces", [&] { luaCall("updateVillageResources"); });
}

void GameMap::addBuilding(std::shared_ptr<Building> building) {
    if (building)
        buildings_.push_back(std::move(building));
}

void GameMap::removeBuilding(const Building* building) {
    buildings_.erase(
        std::remove_if(buildings_.begin(), buildings_.end(),
                       [building](const std::shared_ptr<Building>& b) { return b.get() == building; }),
        buildings_.end());
}

AbilityScript* GameMap::getAbility(unsigned index) const {
    return index < abilities_.size() ? abilities_[index].get() : nullptr;
}

void GameMap::addAbility(std::unique_ptr<AbilityScript> ability) {
    if (ability)
        abilities_.push_back(std::move(ability));
}

void GameMap::clearAbilities() {
    abilities_.clear();
}

void GameMap::releaseObjectIcons() {
    // The citizens' icons come with the living objects.
    for (const auto& building : buildings_)
        building->releaseIcons();
    deleteIconsObjects();
}

void GameMap::addIconsObject(IconsObject* icons) {
    if (icons)
        iconsObjects_.push_back(icons);
}

void GameMap::deleteIconsObjects() {
    for (IconsObject* icons : iconsObjects_)
        delete icons;
    iconsObjects_.clear();
}

BrushHandle GameMap::loadPrefab(const std::wstring& name, const D3DXVECTOR3& position, bool randomTurn, float turn,
                                float scale) {
    if (name.empty())
        return BrushHandle();
    const float yaw = randomTurn ? static_cast<float>(std::rand() % 360) * 0.017453292f : turn;
    auto size = prefabModelSizes.find(name);
    const uint16_t id =
        resourceBlocks_.addBrush(makeBrushTransform(yaw, scale, position), size == prefabModelSizes.end() ? 1.0f : size->second);
    return BrushHandle(&resourceBlocks_, id, resourceBlocks_.indexOfBrush(id));
}

void GameMap::removeBrush(const BrushHandle& handle) {
    if (handle.isValid())
        handle.block->removeBrush(handle.id);
}

void GameMap::removeResourceInstance(GameResourceSource* source, bool, bool, float yaw) {
    if (!source)
        return;
    removeBrush(source->getBrush());
    source->setBrush(BrushHandle());
    removedResources.emplace_back(source->getUID(), yaw);
}

void GameMap::createAbilities() {
    guardedStep(QNL_HERE, "GameMap.createAbilities", [&] {
        abilities_.clear();
        const AbilityCfgs* configs = GameConfig::getInstance()->abilityCfgs;
        if (!configs)
            return;
        for (const AbilityConfig& config : *configs)
            abilities_.push_back(std::make_unique<AbilityScript>(config));
    });
}

AbilityScript* GameMap::getActiveAbility() const {
    for (const auto& ability : abilities_)
        if (!ability->getState())
            return ability.get();
    return nullptr;
}

AbilityScript* GameMap::findAbility(const std::string& name) const {
    for (const auto& ability : abilities_)
        if (ability->getName() == name)
            return ability.get();
    return nullptr;
}

void GameMap::updateAbilities(uint32_t dt) {
    for (const auto& ability : abilities_)
        ability->PeriodicNotifier::update(dt);
}

void GameMap::useAbility(const std::string& functionName, Human* worker, const D3DXVECTOR3& target, float radius,
                         AbilityScript* ability) {
    guardedStep(QNL_HERE, "GameMap.useAbility", [&] {
        lua_State* L = getLuaState();
        LuaMutexGuard lock(L);
        prepareMethodCall(L, functionName);
        const auto* scriptWorker = dynamic_cast<const ILuaClass*>(worker);
        if (scriptWorker)
            luaPush(L, scriptWorker);
        else
            lua_pushnil(L);
        pushVector3(L, target);
        luaPush(L, radius);
        luaPush(L, static_cast<const ILuaClass*>(ability));
        doLuaCall(L, functionName, 5);
        lua_pop(L, 1);
    });
}

void GameMap::saveAbilities(pugi::xml_node& level) const {
    pugi::xml_node node = level.append_child("abilities");
    for (const auto& ability : abilities_) {
        pugi::xml_node a = node.append_child("a");
        a.append_attribute("n") = ability->getName().c_str();
        a.append_attribute("t") = ability->getElapsed();
        a.append_attribute("s") = ability->getState();
    }
}

void GameMap::getLevelData(pugi::xml_node& level) const {
    level.append_attribute("master_uid") = getMasterUid();
    saveAbilities(level);
}

void GameMap::loadLevel(const pugi::xml_node& level) {
    beginUidRegistration();
    setMasterUid(readMasterUid(level));
    loadAbilities(level);
    BaseObject::registerUid();
}

void GameMap::loadAbilities(const pugi::xml_node& level) {
    for (const pugi::xml_node a : level.child("abilities").children("a")) {
        AbilityScript* ability = findAbility(a.attribute("n").as_string());
        if (!ability) {
            QLOG(2) << "Unknown ability in save [" << a.attribute("n").as_string() << "]";
            continue;
        }
        ability->restore(a.attribute("s").as_bool(true), a.attribute("t").as_uint(0));
    }
}

void GameMap::releaseMap() {
    // A failure passes to the caller: the shutdown reports it and goes on.
    ++releases_;
    lightning_.reset();
    buildings_.clear();
    abilities_.clear();
    deleteIconsObjects();
    removedResources.clear();
    resetMasterUid();
    GameLuaMachine::destroyInstance();
}

void GameMap::setLandscape(uint16_t size, std::vector<float> heights) {
    const size_t vertices = (static_cast<size_t>(size) + 1) * (static_cast<size_t>(size) + 1);
    heights.resize(size ? vertices : 0, 0.0f);
    landSize_ = size;
    heights_ = std::move(heights);
}

float GameMap::getTerrainHeight(float x, float z) const {
    const float size = static_cast<float>(landSize_);
    if (!hasLandscape() || !(x >= 0.0f && z >= 0.0f && x <= size && z <= size))
        return -10.0f;
    const size_t row = static_cast<size_t>(landSize_) + 1;
    const size_t x0 = std::min(static_cast<size_t>(x), static_cast<size_t>(landSize_) - 1);
    const size_t z0 = std::min(static_cast<size_t>(z), static_cast<size_t>(landSize_) - 1);
    const float fx = x - static_cast<float>(x0);
    const float fz = z - static_cast<float>(z0);
    const float h00 = heights_[z0 * row + x0];
    const float h10 = heights_[z0 * row + x0 + 1];
    const float h01 = heights_[(z0 + 1) * row + x0];
    const float h11 = heights_[(z0 + 1) * row + x0 + 1];
    const float top = h00 + (h10 - h00) * fx;
    const float bottom = h01 + (h11 - h01) * fx;
    return top + (bottom - top) * fz;
}

} // namespace QNL
