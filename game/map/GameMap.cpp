#include "game/map/GameMap.h"
#include "game/save/LevelSections.h"

#include "game/buildings/Building.h"
#include "game/citizens/Human.h"
#include "game/config/AnimalConfig.h"
#include "game/config/DiscoveryConfig.h"
#include "game/config/GameConfig.h"
#include "game/config/HumanConfig.h"
#include "game/app/Brackenmoor.h"
#include "game/app/WndFunc.h"
#include "game/frame/GameFlow.h"
#include "game/ui/SaveFolder.h"
#include "game/ui/WindowAutosave.h"
#include "game/ui/WindowManager.h"
#include "game/render/CrowRender.h"
#include "game/render/GullRender.h"
#include "game/render/SeaFishRender.h"
#include "game/render/Landscape.h"
#include "game/script/GameLuaMachine.h"
#include "game/terrain/PathfinderInfo.h"
#include "game/world/Ability.h"
#include "game/world/Animal.h"
#include "game/world/Game.h"
#include "game/world/GameResource.h"
#include "game/world/GameTime.h"
#include "game/world/IconsObject.h"
#include "game/world/GameStatistics.h"
#include "game/terrain/ResourceGridBase.h"
#include "game/world/ResourceOut.h"

#include <Navigation/PathAgent.h>
#include <Navigation/PathAgentManager.h>

#include <engine/core/FS.h>
#include <engine/core/Guarded.h>
#include <engine/core/Log.h>
#include <engine/jobs/TaskManager.h>
#include <engine/render/Graphics.h>
#include <engine/render/RenderView.h>
#include <engine/scene/SkeletalCharacter.h>

#include <plat/text.h>

#include <CEGUI/Window.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

namespace QNL {

D3DXMATRIX makeBrushTransform(float yaw, float scale, const D3DXVECTOR3& position) {
    const float c = std::cos(yaw) * scale;
    const float s = std::sin(yaw) * scale;
    return D3DXMATRIX(c, 0, -s, 0, 0, scale, 0, 0, s, 0, c, 0, position.x, position.y, position.z, 1);
}

namespace {

// One section of living objects: an item element for each object of both lists, in order.
// The queued objects (made in the last step, merged at the next) join the list that the merge
// would file them in (the second when inSecond says so), in id order as the merge puts them.
template <class T, class InSecond>
void saveLivingSection(pugi::xml_node& level, const char* section, const char* item, const ObjectList<T>& first,
                       const ObjectList<T>& second, const ObjectList<T>& queued, InSecond inSecond) {
    pugi::xml_node node = level.append_child(section);
    for (const auto* list : {&first, &second}) {
        std::vector<const T*> objects;
        for (const std::shared_ptr<T>& object : *list)
            objects.push_back(object.get());
        for (const std::shared_ptr<T>& object : queued)
            if (object && inSecond(*object) == (list == &second))
                objects.push_back(object.get());
        std::stable_sort(objects.begin(), objects.end(),
                         [](const T* a, const T* b) { return a->getUID() < b->getUID(); });
        for (const T* object : objects) {
            pugi::xml_node entry = node.append_child(item);
            object->save(entry);
        }
    }
}

// Where insertHuman and insertAnimal file an object: the strangers' and the wild animals' lists.
bool isStranger(const Human& human) {
    return human.getConfig() && !human.getConfig()->isCitizen;
}

bool isWildAnimal(const Animal& animal) {
    return animal.getConfig() && animal.getConfig()->isWild();
}

} // namespace

GameMap::GameMap() : GameLuaObject(0, "GameMap") {
    ecosystem.resetTimers();
    pathfinderInfo_.reset(new PathfinderInfo);
    seaFish_.reset(new SeaFishRender());
}

GameMap::~GameMap() {
    // At shutdown the map has been released already; this release finds it empty.
    pathfinderInfo_.reset();
    releaseMap();
}

void GameMap::updateVillageResurces() {
    guardedStep(QNL_HERE, "GameMap.updateVillageResurces", [&] {
        LuaMutexGuard lock(*this);
        luaCall("updateVillageResources");
    });
}

void GameMap::addBuilding(std::shared_ptr<Building> building) {
    if (!building)
        return;
    if (holdPlacement(building, false)) {
        hazardMapUpdateFlag_ = true;
        return;
    }
    insertBuilding(std::move(building));
}

void GameMap::insertBuilding(std::shared_ptr<Building> building) {
    {
        std::lock_guard<std::mutex> lock(buildingsListMutex_);
        const auto at = std::upper_bound(
            buildings_.begin(), buildings_.end(), building->getUID(),
            [](uint32_t uid, const std::shared_ptr<Building>& b) { return uid < b->getUID(); });
        buildings_.insert(at, std::move(building));
    }
    hazardMapUpdateFlag_ = true;
}

void GameMap::removeBuilding(const Building* building) {
    // Dropped after the lock: a last share runs the building's destructor, which calls out
    // (its script, the emitter mutex).
    std::vector<std::shared_ptr<Building>> removed;
    {
        std::lock_guard<std::mutex> lock(buildingsListMutex_);
        for (auto at = buildings_.begin(); at != buildings_.end();) {
            if (at->get() != building) {
                ++at;
                continue;
            }
            removed.push_back(std::move(*at));
            at = buildings_.erase(at);
        }
    }
    removed.clear();
    hazardMapUpdateFlag_ = true;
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
    for (const auto* list : {&citizens_, &strangers_})
        for (const std::shared_ptr<Human>& human : *list)
            human->releaseIcons();
    for (const auto& building : buildings_)
        building->releaseIcons();
    deleteIconsObjects();
}

void GameMap::addIconsObject(IconsObject* icons) {
    if (!icons)
        return;
    std::lock_guard<std::mutex> lock(iconsObjectsMutex_);
    iconsObjects_.push_back(icons);
}

void GameMap::releaseIconsObject(IconsObject* icons) {
    if (!icons)
        return;
    if (hasInstance())
        getInstance()->addIconsObject(icons);
    else
        delete icons;
}

void GameMap::deleteIconsObjects() {
    std::vector<IconsObject*> deleted;
    {
        std::lock_guard<std::mutex> lock(iconsObjectsMutex_);
        deleted.swap(iconsObjects_);
    }
    for (IconsObject* icons : deleted)
        delete icons;
}

void GameMap::keepUntilAfterStep(std::shared_ptr<Building> building) {
    if (!building)
        return;
    std::lock_guard<std::mutex> lock(keptBuildingsMutex_);
    keptBuildings_.push_back(std::move(building));
}

void GameMap::releaseKeptBuildings() {
    std::vector<std::shared_ptr<Building>> released;
    {
        std::lock_guard<std::mutex> lock(keptBuildingsMutex_);
        released.swap(keptBuildings_);
    }
    // A dying building calls out (scripts, listeners, the icon list): outside the lock.
    released.clear();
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
        // An ability's configuration (a mod's) names the function: one the script lacks is
        // reported and the use comes to nothing, instead of stopping the game.
        if (!hasLuaMethod(functionName)) {
            QLOG(3) << "ERROR! GameMap.useAbility: no " << functionName << " function";
            return;
        }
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
        a.append_attribute("n") = savedText(ability->getName()).c_str();
        a.append_attribute("t") = ability->getElapsed();
        a.append_attribute("s") = ability->getState();
    }
}

void GameMap::getLevelData(pugi::xml_document* level, pugi::xml_document* info) const {
    printLevelInfo();
    const uint16_t landSize = landSize_;
    guardedStep(QNL_HERE, "GameMap.getLevelData(saveDoc)", [&] {
        if (!level)
            return;
        pugi::xml_node root = *level;
        const GameInfo& gameInfo = Game::instance().getGameInfo();
        // A source mined out or cleared away in the last step waits for the next world update
        // to leave its grid; saved, it would stand there again after the load. One made in the
        // last step (a planted tree) waits to join its grid, and is saved with it.
        // A source a script made off the land is left out: its load would refuse the save.
        const auto saveGrid = [this, &root, landSize](const char* name,
                                                      const std::unique_ptr<ResourceGridBase>& grid, bool small) {
            pugi::xml_node section = root.append_child(name);
            if (!grid)
                return;
            ResourceGridBase::UIDList leftOut = getQueuedGridRemovals(small);
            for (const GameResourceSource& source : grid->getResources())
                if (!isSavedOnLand(source, source.getCfg() ? source.getCfg()->name : std::string(), landSize))
                    leftOut.push_back(source.getUID());
            std::vector<const GameResourceSource*> waiting;
            for (const GameResourceSource* source : getWaitingResourceSources(small))
                if (isSavedOnLand(*source, source->getCfg() ? source->getCfg()->name : std::string(), landSize))
                    waiting.push_back(source);
            grid->save(section, leftOut, waiting);
        };
        guardedStep(QNL_HERE, "GameMap.getLevelData(res_grid)",
                    [&] { saveGrid("res_grid", bigResourceGrid, false); });
        guardedStep(QNL_HERE, "GameMap.getLevelData(small_res_grid)",
                    [&] { saveGrid("small_res_grid", smallResourceGrid, true); });
        guardedStep(QNL_HERE, "GameMap.getLevelData(growingResourcesNode)", [&] { saveGrowingResources(*this, root); });
        guardedStep(QNL_HERE, "GameMap.getLevelData(resOutNode)", [&] { saveResourceOuts(root); });
        guardedStep(QNL_HERE, "GameMap.getLevelData(buildings)", [&] { saveBuildings(root); });
        guardedStep(QNL_HERE, "GameMap.getLevelData(limits)", [&] { saveLimits(gameInfo, root); });
        guardedStep(QNL_HERE, "GameMap.getLevelData(tech)", [&] { saveTechnologies(learnedTechnologies_, root); });
        guardedStep(QNL_HERE, "GameMap.getLevelData(exped)", [&] { saveExpeditions(root); });
        guardedStep(QNL_HERE, "GameMap.getLevelData(res_blocked)", [&] { saveBlockedResources(gameInfo, root); });
        guardedStep(QNL_HERE, "GameMap.getLevelData(construct_builder)", [&] { saveConstructionQueue(root); });
        guardedStep(QNL_HERE, "GameMap.getLevelData(maps)", [&] { saveUserMapNames(*this, root); });
        guardedStep(QNL_HERE, "GameMap.getLevelData(transport_storages)",
                    [&] { saveTransportStorages(*this, root); });
        guardedStep(QNL_HERE, "GameMap.getLevelData(remove_resources)", [&] { saveResourceRemovals(*this, root); });
        guardedStep(QNL_HERE, "GameMap.getLevelData(workers)", [&] {
            saveLivingSection(root, "workers", "w", citizens_, strangers_, getQueuedHumans(), isStranger);
        });
        guardedStep(QNL_HERE, "GameMap.getLevelData(animals)", [&] {
            saveLivingSection(root, "animals", "a", animals_, wildAnimals_, getQueuedAnimals(), isWildAnimal);
        });
        guardedStep(QNL_HERE, "GameMap.getLevelData(saddle_animals)", [&] { saveSaddleAnimals(*this, root); });
        pugi::xml_node main = root.append_child("main");
        guardedStep(QNL_HERE, "GameMap.getLevelData(main)", [&] {
            GameTime::getInstance()->save(main, pugi::xml_node());
            saveMainSettings(gameInfo, main);
            saveNotifiers(main);
        });
        guardedStep(QNL_HERE, "GameMap.getLevelData(abilities)", [&] { saveAbilities(root); });
        guardedStep(QNL_HERE, "GameMap.getLevelData(steamStats)", [&] { saveStoreStatistics(root); });
        guardedStep(QNL_HERE, "GameMap.getLevelData(loots)", [&] { saveLoots(*this, root); });
        guardedStep(QNL_HERE, "GameMap.getLevelData(other)", [&] {
            tornado.save(main);
            main.append_attribute("raid_timeout") = vikingRaid.timeout;
            earthquake.save(main);
            main.append_attribute("lightning_timeout") = lightning_.getTimer();
        });
        guardedStep(QNL_HERE, "GameMap.getLevelData(statics)", [&] { saveStatics(*this, root); });
        guardedStep(QNL_HERE, "GameMap.getLevelData(avlbl)", [&] { saveAvailability(gameInfo, root); });
        main.append_attribute("land_size") = landSize;
        guardedStep(QNL_HERE, "GameMap.getLevelData(logs)", [&] { saveLogs(root); });
        guardedStep(QNL_HERE, "GameMap.getLevelData(gamegui)", [&] { saveWindowsState(root); });
        main.append_attribute("master_uid") = getMasterUid();
    });
    guardedStep(QNL_HERE, "GameMap.getLevelData(infoDoc)", [&] {
        if (!info)
            return;
        pugi::xml_node node = info->append_child("info");
        GameTime::getInstance()->save(pugi::xml_node(), node);
        const StartGameInfo& start = Game::instance().getGameInfo().getStartGameInfo();
        node.append_attribute("game_type") = static_cast<uint32_t>(start.gameType);
        node.append_attribute("difficult") = start.difficult;
        node.append_attribute("city_name") = savedText(start.cityName).c_str();
        unsigned ages[3] = {};
        for (const std::shared_ptr<Human>& human : citizens_)
            ++ages[std::min<uint32_t>(human->getAgeCategory(), 2)];
        node.append_attribute("students") = ages[1];
        node.append_attribute("childrens") = ages[0];
        node.append_attribute("adults") = ages[2];
        node.append_attribute("previewW") = 412;
        node.append_attribute("previewH") = 319;
        pugi::xml_node mods = node.append_child("mod_info");
        const std::vector<ModInfo> none;
        const std::vector<ModInfo>& list =
            GameLuaMachine::hasInstance() ? GameLuaMachine::getInstance()->mods : none;
        mods.append_attribute("n") = static_cast<unsigned>(list.size());
        for (const ModInfo& mod : list) {
            pugi::xml_node m = mods.append_child("m");
            m.append_attribute("id") = savedText(mod.id).c_str();
            m.append_attribute("gameVersion") = savedText(mod.gameVersion).c_str();
            m.append_attribute("modVersion") = savedText(mod.modVersion).c_str();
        }
    });
}

void GameMap::saveLevel(const std::string& name, bool autosave) {
    std::lock_guard<std::mutex> lock(saveMutex_);
    if (saveJob || saveRequested_) {
        QLOG(0) << "WARNING! Cant save, wait another save process";
        return;
    }
    if (getGameState() != GAME_STATE_GAME)
        return;
    QLOG(0) << "START LEVEL SAVE (autosave:" << (autosave ? "1" : "0") << ", (mem: " << getAppMemUsage() << ")";
    GameInfo& info = Game::instance().getGameInfo();
    info.saveName = name;
    info.autosave = autosave;
    saveRequested_ = true;
    ++saveRequests_;
    if (WindowAutosave* notice = WindowManager::getInstance()->getAutosaveWindow())
        notice->show(autosave);
}

void GameMap::takePreview() {
    std::lock_guard<std::mutex> lock(saveMutex_);
    if (!saveRequested_)
        return;
    saveRequested_ = false;
    // A level change asked for since the request (a script's, perhaps on a worker while the
    // frame runs) goes first: the save signal has no way out of that state, and the level the
    // save meant is leaving. The change may land while the picture is copied: the signal is
    // sent only while the state is still the game's.
    int state = getGameState();
    if (state == GAME_STATE_GAME) {
        QLOG(0) << "START TAKE PREVIEW [" << previewPictureWidth << "x" << previewPictureHeight << "]";
        // Without a window (a headless run) the picture stays as it was.
        if (renderView)
            renderView->copyBackBuffer(Graphics::getInstance()->getRenderDevice(0));
        QLOG(0) << "END TAKE PREVIEW";
        if (signalGameFlowIn(GAME_STATE_GAME, GAME_SIGNAL_SAVE, &state))
            return;
    }
    QLOG(0) << "WARNING! Save dropped, game state: " << state;
}

std::wstring GameMap::levelPath(const std::string& name) {
    if (name.empty())
        return std::wstring();
    return levelPathOf(plat::base::utf8ToWide(name));
}

bool GameMap::deleteLevel(const std::string& name) {
    if (name.empty())
        return false;
    const std::filesystem::path path(plat::base::wideToUtf8(levelPath(name)));
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    try {
        return std::filesystem::remove(path);
    } catch (const std::filesystem::filesystem_error& e) {
        QLOG(2) << "delete level error: " << e.what();
        return false;
    }
}

void GameMap::saveLiveObjects(pugi::xml_node& level) const {
    saveLivingSection(level, "workers", "w", citizens_, strangers_, getQueuedHumans(), isStranger);
    saveLivingSection(level, "animals", "a", animals_, wildAnimals_, getQueuedAnimals(), isWildAnimal);
}

namespace {

// After the objects of an equal UID.
template <class List, class T> void insertSortedByUid(List& list, const std::shared_ptr<T>& object) {
    const auto at = std::upper_bound(list.begin(), list.end(), object->getUID(),
                                     [](uint32_t uid, const std::shared_ptr<T>& o) { return uid < o->getUID(); });
    list.insert(at, object);
}

template <class T> T* findByUid(const ObjectList<T>& list, uint32_t uid) {
    const auto at = std::lower_bound(list.begin(), list.end(), uid,
                                     [](const std::shared_ptr<T>& o, uint32_t id) { return o->getUID() < id; });
    return at != list.end() && (*at)->getUID() == uid ? at->get() : nullptr;
}

template <class T>
std::shared_ptr<T> findSharedByUid(const ObjectList<T>& list, uint32_t uid) {
    const auto at = std::lower_bound(list.begin(), list.end(), uid,
                                     [](const std::shared_ptr<T>& o, uint32_t id) { return o->getUID() < id; });
    return at != list.end() && (*at)->getUID() == uid ? *at : nullptr;
}

} // namespace

std::shared_ptr<Animal> GameMap::createAnimal(const std::string& kindName, bool male, uint8_t age,
                                              const D3DXVECTOR3& position, const std::string& initData,
                                              const std::string& skeleton) {
    const AnimalConfig& config = GameConfig::getInstance()->getAnimalCfg(kindName);
    void* cell = Animal::pool.allocate();
    if (!cell) {
        QLOG(3) << "Error! Can't create animal";
        failCurrentStep(QNL_HERE, "createAnimal");
    }
    std::shared_ptr<Animal> animal;
    try {
        animal.reset(new (cell) Animal(male, age, &config, initData));
    } catch (...) {
        Animal::pool.release(cell);
        throw;
    }
    if (!skeleton.empty())
        animal->initSkeleton(skeleton);
    // No path agent can stand there: no animal.
    if (!animal->initFromConfig(position))
        animal.reset();
    return animal;
}

void GameMap::insertAnimal(const std::shared_ptr<Animal>& animal) {
    if (animal)
        insertSortedByUid(isWildAnimal(*animal) ? wildAnimals_ : animals_, animal);
}

void GameMap::insertHuman(const std::shared_ptr<Human>& human) {
    if (!human)
        return;
    if (isStranger(*human)) {
        std::lock_guard<std::mutex> lock(strangersListMutex_);
        insertSortedByUid(strangers_, human);
    } else {
        insertSortedByUid(citizens_, human);
    }
}

Animal* GameMap::getAnimal(uint32_t id) const {
    if (Animal* animal = findByUid(animals_, id))
        return animal;
    return findByUid(wildAnimals_, id);
}

Human* GameMap::getHuman(uint32_t id) const {
    if (Human* human = findByUid(citizens_, id))
        return human;
    return findByUid(strangers_, id);
}

Human* GameMap::getWorker(uint32_t id) const {
    return findByUid(citizens_, id);
}

LiveObject* GameMap::findLiveObject(uint32_t id) const {
    if (Human* human = getHuman(id))
        return human;
    return getAnimal(id);
}

std::shared_ptr<Building> GameMap::findBuilding(uint32_t id) const {
    if (std::shared_ptr<Building> building = findSharedByUid(buildings_, id))
        return building;
    if (std::shared_ptr<Building> road = findSharedByUid(roads_, id))
        return road;
    return findHeldPlacement(id);
}

std::shared_ptr<Building> GameMap::findBuildingLocked(uint32_t id) const {
    // One list mutex at a time, neither held while the other is taken.
    {
        std::lock_guard<std::mutex> lock(buildingsListMutex_);
        if (std::shared_ptr<Building> building = findSharedByUid(buildings_, id))
            return building;
    }
    {
        std::lock_guard<std::mutex> lock(roadsListMutex_);
        if (std::shared_ptr<Building> road = findSharedByUid(roads_, id))
            return road;
    }
    return findHeldPlacement(id);
}

Building* GameMap::getBuilding(uint32_t id) const {
    if (Building* building = findByUid(buildings_, id))
        return building;
    if (Building* road = findByUid(roads_, id))
        return road;
    // The held list keeps its share until the placement joins a list.
    return findHeldPlacement(id).get();
}

D3DXVECTOR3 GameMap::findFarWayPoint(const D3DXVECTOR3& position, const D3DXVECTOR2& away, float distance) const {
    if (const MapQuadTree* tree = getQuadTree(); tree && tree->optimizedRoot) {
        const D3DXVECTOR2 flee = tree->getFleePoint(D3DXVECTOR2(position.x, position.z), away, distance);
        return D3DXVECTOR3(flee.x, 0.0f, flee.y);
    }
    // No navigation yet: nowhere to flee to.
    return D3DXVECTOR3(position.x, 0.0f, position.z);
}

float GameMap::getTechnologyValue(uint32_t i) const {
    if (i >= technologies_.size())
        QLOG_STOP << "Error! Bad technology number";
    return technologies_[i];
}

void GameMap::setTechnologyValue(uint32_t i, float value) {
    if (i < technologies_.size())
        technologies_[i] = value;
}

void GameMap::releaseHolderTransportStorage(LiveObject* object) {
    if (!object)
        return;
    if (const std::shared_ptr<ResourceOut> pile = getHolderTransportStorage(object->getUID())) {
        // A task still on its way to the pile stops.
        object->hasTaskWithTarget(pile->getUID());
        releaseHolderTransportStorage(object->getUID(), pile);
    }
}

void GameMap::collectResourceOutsInRadius(float x, float y, float radius, std::vector<D3DXVECTOR2>& result) const {
    for (const std::shared_ptr<ResourceOut>& pile : resourceOuts_) {
        const D3DXVECTOR2 at = pile->getPos();
        const float dx = at.x - x, dy = at.y - y;
        if (radius * radius > dx * dx + dy * dy)
            result.push_back(at);
    }
}

void GameMap::addLootDesc(uint32_t objectId, uint32_t collectorId, uint32_t value) {
    std::lock_guard<std::mutex> lock(lootMutex_);
    for (const LootDesc& desc : lootDescs_)
        if (desc.objectId == objectId)
            return;
    lootDescs_.push_back(LootDesc{objectId, collectorId, value});
}

bool GameMap::takeLootDesc(uint32_t objectId, LootDesc& out, bool remove) {
    std::lock_guard<std::mutex> lock(lootMutex_);
    for (auto it = lootDescs_.begin(); it != lootDescs_.end(); ++it) {
        if (it->objectId != objectId)
            continue;
        out = *it;
        if (remove)
            lootDescs_.erase(it);
        return true;
    }
    return false;
}

} // namespace QNL
