// The second half of the level load: the buildings settled, the citizens, animals and their
// riding bonds, loot and camera, the expeditions and the end of the
// duplicate-id collection.
#include "game/map/GameMap.h"
#include "game/map/LevelLoadProgress.h"
#include "game/map/LevelSectionChecks.h"

#include "game/buildings/Building.h"
#include "game/citizens/Human.h"
#include "game/config/GameConfig.h"
#include "game/config/HumanConfig.h"
#include "game/config/ResourceConfig.h"
#include "game/input/CameraBase.h"
#include "game/terrain/ResourceGridBase.h"
#include "game/world/Animal.h"
#include "game/world/BaseObject.h"
#include "game/world/Game.h"
#include "game/world/ResourceOut.h"

#include <engine/core/CheckedCast.h>
#include <engine/core/Guarded.h>
#include <engine/core/Log.h>
#include <engine/scene/SkeletalCharacter.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace QNL {

namespace loadliving {

// What the loader needs of a living object's node before it makes the object.
struct LiveObjectStart {
    D3DXVECTOR3 position;
    std::string skeleton;
    bool male;
};

LiveObjectStart readLiveObjectStart(const pugi::xml_node& node) {
    const pugi::xml_node live = node.child("l_o");
    return LiveObjectStart{D3DXVECTOR3(live.attribute("x").as_float(0.0f), live.attribute("h").as_float(0.0f),
                                       live.attribute("y").as_float(0.0f)),
                           live.attribute("skeleton").as_string(""), live.attribute("male").as_bool(false)};
}

void advancePose(LiveObject& object) {
    if (object.getSkeleton())
        object.getSkeleton()->update(1.0f);
}

// After its load: placed, its first pose sampled, its brushes on their bones.
void settleLoadedObject(LiveObject& object) {
    object.updateMesh();
    advancePose(object);
    object.updateBrushes();
}

// A saved building's id; 0 for one that cannot be read.
ObjectUID savedBuildingUid(const pugi::xml_node& b) {
    try {
        return readObjectUID(b.child("gO"), "u");
    } catch (const std::out_of_range&) {
        return 0;
    }
}

// The creations that were queued when the game was saved, queued again for the first merge.
void queueSavedCreations(GameMap& map, const pugi::xml_node& section, uint32_t kind) {
    uint32_t entry = 0;
    for (const pugi::xml_node q : section.children("q")) {
        ++entry;
        const D3DXVECTOR3 position(q.attribute("x").as_float(NAN), q.attribute("h").as_float(0.0f),
                                   q.attribute("y").as_float(NAN));
        if (!levelchecks::isOnLand(position.x, position.z, map.getLandSize())) {
            QLOG(3) << "Error! queued creation " << entry << " of \"" << section.name() << "\" off the land ["
                    << q.attribute("x").as_string() << ", " << q.attribute("y").as_string() << "], skipped";
            continue;
        }
        ObjectUID home = 0;
        if (!levelchecks::readSavedUid(q, "home", home))
            continue;
        map.createLiveObjectOnUpdate(kind, q.attribute("n").as_string(""), q.attribute("m").as_bool(false),
                                     q.attribute("a").as_uint(0), position, home, q.attribute("s").as_bool(false));
    }
}

template <class List> void sortByUID(List& list) {
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a->getUID() < b->getUID(); });
}

template <class List> void sortLightsById(List& list) {
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a->getId() < b->getId(); });
}

} // namespace loadliving

uint32_t GameMap::settleLoadedBuildings(const pugi::xml_node& level) {
    uint32_t units = 0;
    for (const pugi::xml_node b : level.child("buildings").children("b")) {
        ++units;
        const std::shared_ptr<Building> building = findBuilding(loadliving::savedBuildingUid(b));
        if (!building)
            continue;
        building->updateDoorPoint();
        building->updatePivots();
        building->loadInsideUIDs(b);
        building->updateEmitters();
        moveOutForeignResources(*building);
        building->onLoaded();
    }
    return units;
}

void GameMap::moveOutForeignResources(Building& building) {
    const uint32_t storageClass = building.getStorageClass();
    // No class of its own (0) counts as "DEFAULT".
    if (storageClass == 0 || storageClass == storageClassDefault || storageClass == storageClassMarket)
        return;
    // A building going up or coming down holds its building materials: they stay for its builders.
    if (building.isBuildNow())
        return;
    const GameConfig* config = GameConfig::getInstance();
    // The walk runs over a copy: the amounts change under it.
    for (const auto& [name, amount] : building.getResources()) {
        if (amount == 0)
            continue;
        // A kind the configuration lacks (a damaged save, a removed mod) stays where it was saved.
        const ResourceConfig* known = config->findResourceCfg(name);
        if (!known) {
            QLOG(2) << "WARNING! resource not found [" << name << "] in the storage of building "
                    << building.getUID() << ", left in place";
            continue;
        }
        if (known->getStorageClass() == storageClass)
            continue;
        // Without a store that takes it the amount stays: dropping it would lose the player's goods.
        Building* barn = getNearestBarnToDeposit(nullptr, building.getPos(), name, amount, nullptr, false);
        if (!barn) {
            QLOG(2) << "WARNING! no storage takes " << amount << " [" << name << "] of building "
                    << building.getUID() << ", left in place";
            continue;
        }
        barn->deposit(ResourceList{{name, amount}});
        building.setResourceCount(name, 0);
    }
}

uint32_t GameMap::loadWorkers(const pugi::xml_node& level, int version, LevelLoadProgress* progress) {
    uint32_t units = 0;
    for (const pugi::xml_node w : level.child("workers").children("w")) {
        ++units;
        if (progress)
            progress->add(1);
        // An id beyond 32 bits would stop the object's own load.
        if (!levelchecks::isReadableUid(w.child("l_o"), "u")) {
            QLOG(3) << "Error! citizen " << units << " of \"workers\" has a bad id ["
                    << w.child("l_o").attribute("u").as_string() << "], skipped";
            continue;
        }
        const loadliving::LiveObjectStart start = loadliving::readLiveObjectStart(w);
        const HumanConfig& config = GameConfig::getInstance()->getHumanCfg(w.attribute("cn").as_string("Peasant"));
        std::shared_ptr<Human> human =
            QNL::createHuman(start.position, start.male, 0, start.skeleton, config.getName(), start.skeleton);
        if (!human)
            continue;
        // A citizen whose element cannot be read is left out; the others load.
        if (!human->load(w, version)) {
            QLOG(3) << "Error! citizen " << units << " of \"workers\" can't be loaded, skipped";
            continue;
        }
        loadliving::settleLoadedObject(*human);
        insertHuman(human);
    }
    loadliving::queueSavedCreations(*this, level.child("workers"), 0);
    return units;
}

uint32_t GameMap::loadAnimals(const pugi::xml_node& level, int version, uint32_t landSize,
                              LevelLoadProgress* progress) {
    uint32_t units = 0;
    const pugi::xml_node animals = level.child("animals");
    if (!animals)
        return units;
    const size_t wildLimit = (landSize * landSize) >> 9;
    for (const pugi::xml_node a : animals.children("a")) {
        const std::string kind = a.attribute("n").as_string("");
        if (GameConfig::getInstance()->getAnimalCfg(kind).isWild() && wildAnimals_.size() >= wildLimit)
            continue;
        ++units;
        if (progress)
            progress->add(1);
        if (!levelchecks::isReadableUid(a.child("l_o"), "u")) {
            QLOG(3) << "Error! animal " << units << " of \"animals\" has a bad id ["
                    << a.child("l_o").attribute("u").as_string() << "], skipped";
            continue;
        }
        const loadliving::LiveObjectStart start = loadliving::readLiveObjectStart(a);
        std::shared_ptr<Animal> animal = createAnimal(kind, start.male, 0, start.position, start.skeleton, start.skeleton);
        if (!animal)
            continue;
        // As for citizens: an unreadable record would stand as a new animal at the land's corner.
        if (!animal->load(a, version)) {
            QLOG(3) << "Error! animal " << units << " of \"animals\" can't be loaded, skipped";
            continue;
        }
        loadliving::settleLoadedObject(*animal);
        insertAnimal(animal);
    }
    loadliving::queueSavedCreations(*this, animals, 1);
    return units;
}

void GameMap::finishLoadedLiveObjects() {
    // A queued task may name an animal, or a living object listed after its owner.
    for (const auto* list : {&citizens_, &strangers_})
        for (const std::shared_ptr<Human>& human : *list)
            human->finishLoadedTasks();
    for (const auto* list : {&animals_, &wildAnimals_})
        for (const std::shared_ptr<Animal>& animal : *list)
            animal->finishLoadedTasks();
    // A building's objects inside were read before the living objects: an id none of them came
    // back with would stay inside for ever.
    for (const auto* list : {&buildings_, &roads_})
        for (const std::shared_ptr<Building>& building : *list)
            building->dropMissingInsideUIDs();
}

void GameMap::loadSaddleAnimals(const pugi::xml_node& level) {
    for (const pugi::xml_node w : level.child("saddle_animals").children("w")) {
        ObjectUID riderUid = 0, animalUid = 0;
        if (!levelchecks::readSavedUid(w, "uid", riderUid) || !levelchecks::readSavedUid(w, "a_uid", animalUid))
            continue;
        Human* citizen = getWorker(riderUid);
        Animal* animal = getAnimal(animalUid);
        if (!citizen || !animal)
            continue;
        if (!citizen->getSaddleAnimal() && !animal->getWorkerOwn()) {
            citizen->setSaddleAnimal(animal);
            animal->setWorkerOwn(citizen);
        } else {
            citizen->clearAllTasks();
        }
        loadliving::advancePose(*citizen);
        citizen->updateMesh();
        loadliving::advancePose(*animal);
        animal->updateMesh();
    }
}

void GameMap::loadLoots(const pugi::xml_node& level) {
    for (const pugi::xml_node l : level.child("loots").children("l")) {
        ObjectUID animal = 0, collector = 0, value = 0;
        if (!levelchecks::readSavedUid(l, "o", animal) || !getAnimal(animal))
            continue;
        if (!levelchecks::readSavedUid(l, "a", collector) || !levelchecks::readSavedUid(l, "b", value))
            continue;
        addLootDesc(animal, collector, value);
    }
}

void GameMap::loadCamera(const pugi::xml_node& main) {
    if (CameraBase* camera = Game::instance().getCameraManager().getCamera())
        camera->load(main);
}

void GameMap::loadBuildingExpeditions(const pugi::xml_node& level) {
    for (const pugi::xml_node b : level.child("buildings").children("b")) {
        const uint32_t et = b.attribute("et").as_uint(0);
        if (et == 0)
            continue;
        const std::shared_ptr<Building> building = findBuilding(loadliving::savedBuildingUid(b));
        if (!building)
            continue;
        const std::string mode = building->getWorkMode("expedition_type");
        if (mode.empty())
            continue;
        const pugi::xml_attribute flag = b.attribute("r_flg");
        const bool success =
            flag ? flag.as_bool(false)
                 : drawExpeditionSuccess(GameConfig::getInstance()->params.getFloat("expeditionSuccessChance"));
        // A damaged work mode leaves the expedition out rather than stopping the load.
        int32_t type = 0;
        if (!convertsTo(mode, type)) {
            QLOG(2) << "WARNING! expedition of building " << building->getUID() << " with type [" << mode
                    << "] that is no number: not loaded";
            continue;
        }
        expeditions_.emplace_back(building, et, type, success);
    }
}

void GameMap::loadSavedExpeditions(const pugi::xml_node& level) {
    for (const pugi::xml_node e : level.child("exped").children("e"))
        expeditions_.push_back(Expedition::load(e));
}

void GameMap::endLoadedUidDuplicates() {
    const QueuedRemovalSources removals = queuedRemovalSources();
    BaseObject::registerUid();
    followRenumberedRemovals(removals);
    // A pile or a construction whose id was given out again cannot be told from its twin.
    for (const std::shared_ptr<ResourceOut>& pile : resourceOuts_)
        if (isRegisteredObject(pile->getUID()))
            queueResourceOutRemoval(pile->getUID());
    {
        std::lock_guard<std::mutex> lock(constructionMutex_);
        for (auto it = constructionQueue_.begin(); it != constructionQueue_.end();) {
            if (!isRegisteredObject(*it)) {
                ++it;
                continue;
            }
            if (const std::shared_ptr<Building> building = findBuilding(*it))
                queueBuildingRemoval(building);
            it = constructionQueue_.erase(it);
        }
    }
    if (getObjectRegistry().empty())
        return;
    loadliving::sortByUID(resourceOuts_);
    loadliving::sortByUID(animals_);
    loadliving::sortByUID(wildAnimals_);
    loadliving::sortByUID(citizens_);
    loadliving::sortByUID(strangers_);
    loadliving::sortByUID(buildings_);
    loadliving::sortByUID(roads_);
    // The grids' sources were renumbered where they stand.
    for (ResourceGridBase* grid : {bigResourceGrid.get(), smallResourceGrid.get()})
        if (grid)
            grid->sortByUID();
    std::lock_guard<std::mutex> lock(lightsMutex);
    loadliving::sortLightsById(lights);
}

} // namespace QNL
