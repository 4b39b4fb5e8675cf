#include "game/buildings/Building.h"

#include "game/config/BuildingConfig.h"
#include "game/map/GameMap.h"
#include "game/terrain/GameGeometry.h"
#include "game/world/IconsObject.h"
#include "game/script/LuaFuncNames.h"
#include "game/world/Animal.h"
#include "game/world/BaseObject.h"
#include "game/world/GameStatistics.h"
#include "game/world/GameTime.h"

#include <engine/core/FS.h>
#include <engine/core/Guarded.h>
#include <engine/core/Log.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cstdlib>

namespace QNL {

std::vector<EmitterParam> smokeEmitterParams;
std::vector<EmitterParam> fireEmitterParams;

std::atomic<uint64_t> Building::liveCount{0};

namespace {

std::mutex emitterMutex;

// The "color" keys of a gradient file, sorted by position; nothing when the file is absent.
void loadGradient(const std::wstring& path, std::vector<EmitterParam>& keys) {
    if (!FS::fileExists(path))
        return;
    const FileData file = FS::readFile(path);
    pugi::xml_document document;
    if (!document.load_buffer(file.data.get(), file.size))
        return;
    keys.clear();
    for (pugi::xml_node color : document.child("gradient").children("color")) {
        EmitterParam key;
        key.pos = color.attribute("pos").as_float();
        key.r = color.attribute("r").as_float();
        key.g = color.attribute("g").as_float();
        key.b = color.attribute("b").as_float();
        key.a = color.attribute("a").as_float();
        keys.push_back(key);
    }
    std::stable_sort(keys.begin(), keys.end(),
                     [](const EmitterParam& l, const EmitterParam& r) { return l.pos < r.pos; });
}

} // namespace

Building::Building(const BuildingConfig* config) : config_(config) {
    uid_ = newObjectUID();
    liveCount.fetch_add(1);
}

int32_t Building::getHappiness() const {
    return (config_ ? config_->happiness : 0) + extraHappiness;
}

uint32_t Building::getResourceCount(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = stored_.find(name);
    return it == stored_.end() ? 0 : it->second;
}

uint32_t Building::getAvailableCount(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = stored_.find(name);
    if (it == stored_.end() || it->second == 0)
        return 0;
    const auto reserved = pickReservations_.find(name);
    const int64_t available =
        static_cast<int64_t>(it->second) + (reserved == pickReservations_.end() ? 0 : reserved->second);
    return available > 0 ? static_cast<uint32_t>(available) : 0;
}

bool Building::retrieveResource(const std::string& name, uint32_t count) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = stored_.find(name);
    if (it == stored_.end() || it->second < count)
        return false;
    it->second -= count;
    recordStoredAmount(name, it->second);
    return true;
}

bool Building::deposit(const std::map<std::string, int32_t>& resources) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& entry : resources)
        if (entry.second > 0)
            recordStoredAmount(entry.first, stored_[entry.first] += static_cast<uint32_t>(entry.second));
    return true;
}

void Building::recordStoredAmount(const std::string& name, uint32_t amount) const {
    if (state != 4 || getType() == 12 || name == "water")
        return;
    GameStatistics* statistics = GameStatistics::getInstance();
    statistics->recordStock(uid_, statistics->getResourceId(name),
                            static_cast<int32_t>(GameTime::getInstance()->time / 600000),
                            static_cast<int32_t>(amount));
}

void Building::setPickReservation(const std::string& name, int32_t amount) {
    std::lock_guard<std::mutex> lock(mutex_);
    pickReservations_[name] = amount;
}

std::map<std::string, uint32_t> Building::getResources() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return stored_;
}

void Building::addAnimal(Animal* animal) {
    std::lock_guard<std::mutex> lock(mutex_);
    animals_.insert(animal);
}

void Building::removeAnimal(Animal* animal) {
    std::lock_guard<std::mutex> lock(mutex_);
    animals_.erase(animal);
}

size_t Building::getAnimalCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return animals_.size();
}

void Building::createAnimal(const std::string& kindName) {
    const std::string kind = animalKind.empty() ? kindName : animalKind;
    if (kind.empty())
        QLOG_STOP << "ERROR! Building can't create animal, animal type is empty";
    const D3DXVECTOR2 at = getPos();
    std::shared_ptr<Animal> young =
        GameMap::getInstance()->createAnimal(kind, (std::rand() & 1) != 0, 0, D3DXVECTOR3(at.x, 0.0f, at.y), "");
    if (!young)
        return;
    young->updateMesh();
    young->setHouse(this);
    GameMap::getInstance()->insertAnimal(young);
}

std::string Building::getWorkMode(const std::string& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = workModes_.find(key);
    return it == workModes_.end() ? std::string() : it->second;
}

void Building::setWorkMode(const std::string& key, const std::string& value) {
    std::lock_guard<std::mutex> lock(mutex_);
    workModes_[key] = value;
}

void Building::exit(LiveObject*) {}

D3DXVECTOR3 Building::getDoorPosition(const D3DXVECTOR2&) const {
    return D3DXVECTOR3(x_, terrainHeight_, z_);
}

Building::~Building() {
    // Icons that were not handed to the map go with the building.
    delete icons_;
    liveCount.fetch_sub(1);
}

void Building::setPos3D(float x, float terrainHeight, float z) {
    x_ = x;
    terrainHeight_ = terrainHeight;
    z_ = z;
    onTransform();
}

uint32_t Building::getStorageClass() const {
    return config_ ? config_->storageClass : storageClassDefault;
}

std::vector<std::string> Building::getLuafuncNames() {
    return getBuildingLuafuncNames();
}

void Building::ensureEmiterLoaded() {
    guardedStep(QNL_HERE, "Building.ensureEmiterLoaded", [&] {
        std::lock_guard<std::mutex> lock(emitterMutex);
        if (emitterLoaded_)
            return;
        if (smokeEmitterParams.empty())
            loadGradient(L"cfg/grad/smoke.xml", smokeEmitterParams);
        if (fireEmitterParams.empty())
            loadGradient(L"cfg/grad/fire.xml", fireEmitterParams);
        emitterLoaded_ = true;
    });
}

const IconsConfig& Building::getStatusIcons() const {
    if (!buildingIconsConfig.initialised)
        QLOG_STOP << "ERROR! Buildings icons not initialized";
    return buildingIconsConfig;
}

IconsObject* Building::getIcons() {
    if (!icons_)
        icons_ = new IconsObject(uid_, getStatusIcons());
    return icons_;
}

void Building::releaseIcons() {
    if (!icons_)
        return;
    GameMap::getInstance()->addIconsObject(icons_);
    icons_ = nullptr;
}

void Building::showIcon(uint32_t index) {
    getIcons()->showIcon(index, true);
}

void Building::hideIcon(uint32_t index) {
    getIcons()->showIcon(index, false);
}

bool Building::isIconVisible(uint32_t index) {
    return getIcons()->isIconShown(index);
}

void Building::setIconTooltip(uint32_t index, const std::string& text) {
    getIcons()->setIconTooltip(index, text);
}

void initBuildingStatusIcons() {
    if (buildingIconsConfig.initialised)
        return;
    static const char* const entries[][2] = {
        {"GameSkin1/iconB_Noingredients", "@building_Noingredients@"},
        {"GameSkin1/iconB_Noingredients", "@building_NoBuildingredients@"},
        {"GameSkin1/iconB_Empty", "@building_Noresources@"},
        {"GameSkin1/iconB_Pause", "@building_Pause@"},
        {"GameSkin1/iconB_Noworkers", "@building_Noworkers@"},
        {"GameSkin1/iconB_Full", "@building_Full@"},
        {"GameSkin1/iconB_Nofirewood", "@building_Nofirewood@"},
        {"GameSkin1/iconB_Nowater", "@building_Nowater@"},
        {"GameSkin1/iconB_Nofood", "@building_Nofood@"},
        {"GameSkin1/iconB_Fire", "@building_Fire@"},
        {"GameSkin1/iconB_Destroyed", "@building_Destroyed@"},
        {"GameSkin1/iconB_Limit", "@building_Limit@"},
        {"GameSkin1/iconB_NoBarn", "@building_NoBarn@"},
        {"GameSkin1/iconB_NoPassage", "@nopassage@"},
        {"GameSkin1/iconB_Disease", "@building_disease@"},
    };
    for (size_t i = 0; i < sizeof entries / sizeof entries[0]; ++i)
        buildingIconsConfig.setIconDesc(static_cast<uint32_t>(i), entries[i][0], entries[i][1]);
    buildingIconsConfig.initialised = true;
}

void Building::build(int32_t work) {
    {
        std::lock_guard<std::mutex> lock(buildMutex_);
        buildProgress += work;
        ++buildCalls;
    }
    // The cells under the building follow its construction state.
    if (GameMap::hasInstance())
        updateBuildingCells(*this, true);
}

void Building::applyDamage(uint32_t amount) {
    if (!config_ || state != 4 || amount == 0)
        return;
    std::lock_guard<std::mutex> lock(buildMutex_);
    damageTaken += amount;
}

void Building::damage(uint32_t amount) {
    GameMap::getInstance()->addBuildingDamage(uid_, amount);
}

bool Building::addWork(float work) {
    GameMap::getInstance()->addBuildWork(uid_, static_cast<int32_t>(work));
    return true;
}

void Building::StartUpgrade() {
    flags.fetch_or(flagUpgrading);
    GameMap::getInstance()->queueConstruction(uid_, false);
}

} // namespace QNL
