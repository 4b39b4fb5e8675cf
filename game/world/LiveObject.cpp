#include "game/world/LiveObject.h"

#include "game/buildings/Building.h"
#include "game/citizens/Human.h"
#include "game/citizens/TaskDie.h"
#include "game/config/DiseaseConfig.h"
#include "game/config/GameConfig.h"
#include "game/config/ResourceConfig.h"
#include "game/frame/EventSystem.h"
#include "game/map/GameMap.h"
#include "game/config/AnimalConfig.h"
#include "game/world/Animal.h"
#include "game/world/Game.h"
#include "game/world/GameTime.h"

#include <Navigation/PathAgent.h>
#include <Navigation/PathAgentManager.h>

#include <engine/core/Log.h>
#include <engine/core/MathUtils.h>
#include <engine/scene/AnimationManager.h>
#include <engine/scene/SkeletalCharacter.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <engine/core/RandomStream.h>

namespace QNL {

std::atomic<uint64_t> LiveObject::liveCount{0};

namespace {

uint64_t gameNow() {
    return GameTime::getInstance()->time;
}

const GameParams& params() {
    return GameConfig::getInstance()->params;
}

bool isWildAnimal(const LiveObject& object) {
    return object.isAnimal() && static_cast<const Animal&>(object).getConfig()->isWild();
}

} // namespace

LiveObject::LiveObject(bool male, uint8_t age, uint8_t kind, const std::string& luaClassName)
    : ResourceStorage(0, luaClassName), kind_(kind) {
    birthTime_ = gameNow();
    infectionCountdown_ = static_cast<uint32_t>(randomNumber() % 10000);
    obstacleTimer_ = static_cast<uint32_t>(randomNumber() % 500);
    setRandomFacing();
    flags_ = static_cast<uint8_t>((male ? flagMale : 0) | flagVisible);
    setAge(age);
    liveCount.fetch_add(1);
}

LiveObject::~LiveObject() {
    clearAllTasks();
    // An object with an agent outlives neither the map nor its manager's lifetime with it.
    if (agent_ && GameMap::hasInstance())
        if (PathAgentManager* agents = GameMap::getInstance()->getPathAgentManager())
            agents->removeAgent(agent_);
    agent_ = nullptr;
    if (character_) {
        character_->setAnimationCallback(nullptr);
        AnimationManager::getInstance()->removeCharacter(character_);
    }
    exitBuilding();
    cleanupBrushes();
    liveCount.fetch_sub(1);
}

void LiveObject::setRandomFacing() {
    const float angle = static_cast<float>(randomNumber()) / 32767.0f * 6.2831855f;
    facingX_ = std::cos(angle);
    facingY_ = std::sin(angle);
}

D3DXVECTOR2 LiveObject::getPos() const {
    // The agent's published position: any thread may ask while the agents move.
    return agent_ ? agent_->sharedPosition() : placelessPos_;
}

// --- what the object carries ---

void LiveObject::setResourceCount(const std::string& name, unsigned count) {
    ResourceStorage::setResourceCount(name, count);
    updateLoadFactor();
}

bool LiveObject::canDeposit(const ResourceList& list) const {
    if (list.size() != 1)
        return false;
    const auto& entry = *list.begin();
    if (!isStorageEmpty() && getFirstResource() != entry.first)
        return false;
    const uint64_t weight = static_cast<uint64_t>(entry.second) *
                                GameConfig::getInstance()->getResourceCfg(entry.first).getWeight() +
                            static_cast<uint64_t>(std::max(getResourcesWeight(), 0));
    if (getCarryingCapacity() < weight)
        return false;
    return ResourceStorage::canDeposit(list);
}

bool LiveObject::deposit(const ResourceList& list) {
    if (!ResourceStorage::deposit(list))
        return false;
    updateLoadFactor();
    return true;
}

bool LiveObject::depositReserved(const ResourceList& list) {
    const bool deposited = ResourceStorage::depositReserved(list);
    updateLoadFactor();
    return deposited;
}

bool LiveObject::retrieve(const ResourceList& list) {
    if (!ResourceStorage::retrieve(list))
        return false;
    updateLoadFactor();
    return true;
}

void LiveObject::clearStorage() {
    ResourceStorage::clearStorage();
    updateLoadFactor();
}

void LiveObject::onBuffsChanged() {
    recomputeSpeedAndEfficiency();
}

// --- derived values ---

uint32_t LiveObject::getWork(uint32_t amount) const {
    // An efficiency of no number or below 0 does no work; work beyond 32 bits is held to them.
    return truncateToUint32(static_cast<double>(static_cast<float>(amount) * workEfficiency_.load()));
}

int32_t LiveObject::getHappiness() const {
    int32_t happiness = 0;
    if (Building* house = getHouse())
        happiness += house->getHappiness();
    return happiness + BuffList::getHappiness();
}

uint32_t LiveObject::getHappinessMax() const {
    return params().getUint("baseHappiness");
}

float LiveObject::getHappinessScale() const {
    const float maximum = static_cast<float>(getHappinessMax());
    if (maximum <= 0.0f)
        return 1.0f;
    return std::min(static_cast<float>(std::max(getHappiness(), 0)) / maximum, 1.0f);
}

float LiveObject::getCurrentSpeed() const {
    float speed = getBaseSpeed();
    if (const DiseaseConfig* disease = getDisease())
        speed *= disease->getWalkDecrease();
    if (isFrozen())
        speed *= params().getFloat("walkDecreaseByFrozen");
    if (isHungry())
        speed *= params().getFloat("walkDecreaseByHungry");
    speed *= loadFactor_.load();
    const uint8_t cell = cellType_;
    if (cell == 2)
        speed *= params().getFloat("roadIncreaseSpeed");
    else if (cell == 4 || cell == 64)
        speed *= params().getFloat("roadStoneIncreaseSpeed");
    return speed;
}

float LiveObject::getWorkEfficiency() const {
    const DiseaseConfig* disease = getDisease();
    float e = disease ? disease->getWorkDecrease() : 1.0f;
    if (isFrozen())
        e *= params().getFloat("workDecreaseByFrozen");
    if (isHungry())
        e *= params().getFloat("workDecreaseByHungry");
    const float h = getHappinessScale();
    const float low = params().getFloat("happinessWorkBonusMin");
    const float high = params().getFloat("happinessWorkBonusMax");
    return (low + (high - low) * h) * e;
}

void LiveObject::updateLoadFactor() {
    const float ratio = static_cast<float>(getResourcesWeight()) / static_cast<float>(getCarryingCapacity());
    loadFactor_ = (params().getFloat("walkDecreaseByWeight") - 1.0f) * ratio + 1.0f;
    currentSpeed_ = getCurrentSpeed();
}

void LiveObject::recomputeSpeedAndEfficiency() {
    currentSpeed_ = getCurrentSpeed();
    workEfficiency_ = getWorkEfficiency();
}

// --- needs ---

uint32_t LiveObject::survivalClamp(uint32_t current, uint32_t value, uint32_t maximum) const {
    if (getSurvivalMode() && maximum != 0 &&
        static_cast<float>(current) / static_cast<float>(maximum) < 0.3f && value < current)
        return current;
    return value;
}

bool LiveObject::setSatiety(uint32_t value) {
    const bool wasHungry = isHungry();
    satiety_ = survivalClamp(satiety_, value, getSatietyMax());
    const bool hungry = isHungry();
    if (hungry != wasHungry)
        recomputeSpeedAndEfficiency();
    return hungry;
}

void LiveObject::setWaterSatiety(uint32_t value) {
    waterSatiety_ = survivalClamp(waterSatiety_, value, getWaterSatietyMax());
}

void LiveObject::setHeat(uint32_t value) {
    const bool wasFrozen = isFrozen();
    heat_ = survivalClamp(heat_, value, getHeatMax());
    if (isFrozen() != wasFrozen)
        recomputeSpeedAndEfficiency();
}

void LiveObject::eat(uint32_t amount, const std::string&) {
    const uint64_t sum = static_cast<uint64_t>(satiety_) + amount;
    setSatiety(static_cast<uint32_t>(std::min<uint64_t>(getSatietyMax(), sum)));
}

uint32_t LiveObject::getHealth() const {
    std::lock_guard<std::mutex> lock(needsMutex_);
    return health_;
}

void LiveObject::setHealth(uint32_t value) {
    std::lock_guard<std::mutex> lock(needsMutex_);
    health_ = value;
}

void LiveObject::damage(uint32_t amount, ObjectUID source, uint32_t extra) {
    std::lock_guard<std::mutex> lock(needsMutex_);
    if (health_ == 0)
        return;
    health_ = amount < health_ ? health_ - amount : 0;
    if (health_ != 0 || !isAnimal())
        return;
    GameMap::getInstance()->addLootDesc(getUID(), source, extra);
    addEventUID(isWildAnimal(*this) ? 39 : 38, source ? std::to_string(source) : std::string(), getUID());
}

// --- disease ---

const DiseaseConfig* LiveObject::getDisease() const {
    std::lock_guard<std::mutex> lock(diseaseMutex_);
    return disease_;
}

void LiveObject::setDisease(const DiseaseConfig* disease) {
    {
        std::lock_guard<std::mutex> lock(diseaseMutex_);
        if (!disease && disease_)
            immunityTime_ = disease_->getImmunityTime();
        if (disease && disease->heavy &&
            gameNow() / seasonMs <= params().getUint("seasonsWithoutHavyDiseases"))
            return;
        disease_ = disease;
    }
    recomputeSpeedAndEfficiency();
}

void LiveObject::infectionStep(uint64_t ms) {
    if (infectionCountdown_ >= ms) {
        infectionCountdown_ -= static_cast<uint32_t>(ms);
        return;
    }
    const DiseaseConfig* disease = getDisease();
    if (disease && disease->infectionRadius >= 0.0001f && disease->infectionChance >= 0.0001f && !isInside()) {
        const bool sourceWild = isWildAnimal(*this);
        std::vector<LiveObject*> near;
        GameMap::getInstance()->findAgentsInRadius(getPos3D(), disease->infectionRadius, near, this);
        for (LiveObject* other : near) {
            if (other == this || other->isDiseased() || other->isDiseaseImmunity())
                continue;
            if (other->getType() == 0) {
                if (!disease->infectionsCitizens)
                    continue;
                if (sourceWild && static_cast<Human*>(other)->getWorkRole() == "hunter")
                    continue;
            } else if (other->getType() == 1) {
                if (!disease->infectionAnimals)
                    continue;
            } else {
                continue;
            }
            const int r = randomNumber() % 10001;
            if (disease->infectionChance >= static_cast<float>(r) * 0.01f)
                other->setDisease(disease);
        }
    }
    infectionCountdown_ = 10000;
}

// --- age and childbearing ---

void LiveObject::setAge(uint8_t age) {
    age_ = age;
    birthTime_ = gameNow() - (static_cast<uint64_t>(age) * seasonMs + static_cast<uint64_t>(randomNumber() % 3000) * 1000);
}

uint8_t LiveObject::updateAge() {
    age_ = static_cast<uint8_t>((gameNow() - birthTime_) / seasonMs);
    return age_;
}

void LiveObject::onNewAge() {
    recomputeSpeedAndEfficiency();
    LuaMutexGuard lock(*this);
    luaCall("onNewAge");
}

uint32_t LiveObject::updateChildbearingTimer(uint32_t ms) {
    const uint32_t timer = childbearingTimer_;
    if (ms < timer) {
        childbearingTimer_ = timer - ms;
        return timer - ms;
    }
    childbearingTimer_ = 0;
    return timer;
}

// --- flags ---

void LiveObject::setVisible(bool visible) {
    if (visible)
        flags_ |= flagVisible;
    else
        flags_ &= static_cast<uint8_t>(~flagVisible);
    // A lost agent stays lost: its owner dies.
    if (agent_ && agent_->placement != PathAgent::Lost)
        agent_->placement = visible ? PathAgent::OnMap : PathAgent::Hidden;
}

void LiveObject::setSurvivalMode(bool on) {
    if (on)
        flags_ |= flagSurvival;
    else
        flags_ &= static_cast<uint8_t>(~flagSurvival);
}

bool LiveObject::reserve() {
    uint8_t expected = 0;
    return reserved_.compare_exchange_strong(expected, 1);
}

bool LiveObject::unreserve() {
    reserved_.exchange(0);
    return true;
}

// --- house ---

// The building while it lives, without taking a reference: the objects of a house ask on
// many workers at once and would all write its reference count.
Building* LiveObject::getHouse() const {
    std::lock_guard<std::mutex> lock(buildingRefsMutex_);
    return house_.expired() ? nullptr : houseRaw_;
}

void LiveObject::setHouse(Building* house) {
    if (!house) {
        dropHouse();
    } else {
        std::lock_guard<std::mutex> lock(buildingRefsMutex_);
        house_ = house->weak_from_this();
        houseRaw_ = house;
    }
    recomputeSpeedAndEfficiency();
}

void LiveObject::resetHouse() {
    {
        std::lock_guard<std::mutex> lock(buildingRefsMutex_);
        house_.reset();
        houseRaw_ = nullptr;
    }
    recomputeSpeedAndEfficiency();
}

Building* LiveObject::getInsideBuilding() const {
    std::lock_guard<std::mutex> lock(buildingRefsMutex_);
    return insideBuilding_.expired() ? nullptr : insideRaw_;
}

void LiveObject::exitBuilding() {
    std::shared_ptr<Building> inside;
    {
        std::lock_guard<std::mutex> lock(buildingRefsMutex_);
        inside = insideBuilding_.lock();
        insideBuilding_.reset();
        insideRaw_ = nullptr;
    }
    if (inside)
        inside->exit(this);
}

void LiveObject::setInsideBuilding(Building* building) {
    exitBuilding();
    if (!building)
        return;
    std::lock_guard<std::mutex> lock(buildingRefsMutex_);
    insideBuilding_ = building->weak_from_this();
    insideRaw_ = building;
}

bool LiveObject::isUserControl() const {
    return Game::instance().isWorkerControlled(this);
}

std::string LiveObject::getTextHint() const {
    std::lock_guard<std::mutex> lock(textHintMutex_);
    return textHint_;
}

void LiveObject::setTextHint(const std::string& text) {
    std::lock_guard<std::mutex> lock(textHintMutex_);
    textHint_ = text;
}

// --- life ---

bool LiveObject::initFromConfig(const D3DXVECTOR3& position) {
    if (!createPathAgent(position))
        return false;
    setWaterSatiety(getWaterSatietyMax());
    setSatiety(getSatietyMax());
    setHealth(getHealthMax());
    setHeat(getHeatMax());
    refreshGround();
    deadAge_ = rollDeadAge();
    if (character_)
        character_->update(1.0f);
    recomputeSpeedAndEfficiency();
    return true;
}

void LiveObject::update(uint64_t simulationMs, uint64_t frameMs) {
    updateFrame(frameMs);
    if (simulationMs == 0)
        return;
    const uint32_t immunity = immunityTime_;
    immunityTime_ = simulationMs < immunity ? immunity - static_cast<uint32_t>(simulationMs) : 0;
    bool obstacles = isUserControl();
    if (agent_) {
        if (agent_->placement == PathAgent::Lost)
            setHealth(0);
        if (agent_->state == PathAgent::WayUpdate || agent_->state == PathAgent::Following) {
            faceWay(simulationMs);
            obstacles = true;
        }
        if (agent_->moved) {
            refreshGround();
            agent_->moved = false;
        }
        agent_->speed = currentSpeed_;
    }
    if (obstacles)
        refreshObstacles(simulationMs);
    infectionStep(simulationMs);
    const uint8_t age = age_;
    if (updateAge() != age)
        onNewAge();
    update(simulationMs);
}

void LiveObject::update(uint64_t elapsedMs) {
    if (childbearingTimer_ != 0 || childbearingChance_ != 0) {
        updateChildbearingTimer(static_cast<uint32_t>(elapsedMs));
        if (childbearingTimer_ == 0 && childbearingChance_ != 0) {
            giveBirth();
            childbearingChance_ = 0;
        }
    }
    BuffList::update(static_cast<uint32_t>(elapsedMs));
    if (character_)
        character_->update(static_cast<float>(elapsedMs) * 0.001f);
}

void LiveObject::die(const std::string& animation, const std::string& logText) {
    if (isDieingTask())
        return;
    logDeathDetails();
    clearAllTasks();
    addTask(new TaskDie(this, logText, animation));
}

std::string LiveObject::getDieLogKey() const {
    if (satiety_ == 0)
        return "@log_die_strav@";
    if (waterSatiety_ == 0)
        return "@log_die_thirst@";
    if (heat_ == 0)
        return "@log_die_frozen@";
    if (getHealth() != 0)
        return std::string();
    LootDesc desc;
    GameMap* map = GameMap::getInstance();
    if (!map->takeLootDesc(getUID(), desc, false))
        return std::string();
    if (isWildAnimal(*this))
        return std::string();
    if (map->getWorker(desc.collectorId))
        return std::string();
    if (Animal* killer = map->getAnimal(desc.collectorId))
        if (killer->getConfig()->isWild())
            return "@log_die_by_animal@";
    return std::string();
}

void LiveObject::logDeathDetails() const {
    Building* house = getHouse();
    if (kind_ != 0 || !(satiety_ == 0 || heat_ == 0) || !house)
        return;
    std::ostringstream line;
    const D3DXVECTOR2 at = getPos();
    const D3DXVECTOR2 home = house->getPos();
    line << "worker [" << getName() << "] die " << (satiety_ == 0 ? "[satiety]" : "[heat]") << "\n\tw pos: x "
         << at.x << ", y: " << at.y << "\n\th pos: x " << home.x << ", y: " << home.y << "\n"
         << getTasksDescription();
    for (const auto& entry : house->getResources())
        line << "\n\t" << entry.first << " " << house->getAvailableCount(entry.first) << "/" << entry.second;
    for (const auto& entry : house->getPutReservationResources())
        line << "\n\tput reserve " << entry.first << " " << entry.second;
    QLOG(0) << line.str();
}

} // namespace QNL
