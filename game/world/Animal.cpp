#include "game/world/Animal.h"

#include "game/buildings/Building.h"
#include "game/citizens/Human.h"
#include "game/config/AnimalConfig.h"
#include "game/config/DiseaseConfig.h"
#include "game/config/GameConfig.h"
#include "game/config/HumanConfig.h"
#include "game/config/LanguageManager.h"
#include "game/map/GameMap.h"
#include "game/script/LuaFuncNames.h"
#include "game/script/ProxyMatrix.h"
#include "game/ui/WindowLogs.h"
#include "game/world/Game.h"
#include "game/world/GameTime.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>
#include <engine/core/MathUtils.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <engine/core/RandomStream.h>

namespace QNL {

namespace {
uint32_t animalBlockSize() {
    return 4194304;
}

const char* const productionTimerKey = "production_timer";

// A random whole-metre step into a pen of the size, its 2 m margins left out; a pen of 4 m
// or less has no room beyond its margins, and its animals keep to the middle.
int penStep(int size) {
    const unsigned room = size > 4 ? static_cast<unsigned>(size - 4) : 0u;
    const unsigned draw = static_cast<unsigned>(randomNumber());
    return static_cast<int>(room != 0 ? draw % room : 0) + ((randomNumber() % 10) + 1) / 10;
}

std::u16string toUtf16(const std::wstring& text) {
    return std::u16string(text.begin(), text.end());
}

void replaceFirst(std::wstring& text, const std::wstring& what, const std::wstring& with) {
    const size_t at = text.find(what);
    if (at != std::wstring::npos)
        text.replace(at, what.size(), with);
}
} // namespace

FixedObjectPool<> Animal::pool(sizeof(Animal), animalBlockSize, 8);
std::atomic<uint64_t> Animal::liveCount{0};

Animal::Animal(bool male, uint8_t age, const AnimalConfig* config, const std::string& initData)
    : LiveObject(male, age, 1, config->luaClass), config_(config) {
    liveCount.fetch_add(1);
    if (config_->luaClass.empty())
        return;
    LuaMutexGuard lock(*this);
    {
        LuaStackValue mask = luaCall("getFuncBitMask");
        funcBitMask_ = static_cast<uint32_t>(mask.toInt(0));
    }
    luaCall("init", initData);
}

Animal::~Animal() {
    liveCount.fetch_sub(1);
    owner_.reset();
}

std::vector<std::string> Animal::getLuafuncNames() {
    return getAnimalLuafuncNames();
}

std::wstring Animal::getTypeName() const {
    return config_->wideName.empty() ? std::wstring(config_->name.begin(), config_->name.end()) : config_->wideName;
}

std::string Animal::getName() const {
    return config_->name;
}

float Animal::getRadius() const {
    return config_->collisionRadius;
}

float Animal::getSphereRadius() const {
    return config_->sphereRadius;
}

D3DXVECTOR3 Animal::getSphereCenter() const {
    return config_->sphereCenter;
}

std::vector<std::string> Animal::getAnimations(const std::string& state) const {
    const std::vector<std::string>* list = nullptr;
    if (state == "walk")
        list = &config_->walkAnimations;
    else if (state == "stay")
        list = &config_->stayAnimation;
    else if (state == "eat")
        list = &config_->eatAnimations;
    else if (state == "sleep")
        list = &config_->sleepAnimation;
    else if (state == "die")
        list = &config_->dieAnimations;
    if (!list || list->empty())
        QLOG_STOP << "ERROR! No animations [" << state << " " << getName() << "]";
    return *list;
}

std::string Animal::randomAnimation(const std::string& state) const {
    return getRandomElement(getAnimations(state));
}

std::string Animal::getAnimationDie() {
    return getRandomElement(config_->dieAnimations);
}

uint32_t Animal::getSatietyMax() const {
    return config_->satietyMax;
}

bool Animal::isHungry() const {
    return satiety_ <= config_->satietyCritical;
}

bool Animal::isThirst() const {
    return waterSatiety_ <= config_->waterSatietyCritical;
}

uint32_t Animal::getWaterSatietyMax() const {
    return config_->waterSatietyMax;
}

bool Animal::hasNeeds() const {
    return !config_->isWild();
}

float Animal::getModelRotateAngle() const {
    return config_->modelRotateAngle + 1.57f;
}

float Animal::getBaseSpeed() const {
    return config_->speed;
}

uint8_t Animal::rollDeadAge() {
    // A last age below the first dies at the first; the span of every age does not wrap to 0.
    const uint64_t from = config_->ageDieFrom;
    const uint64_t span = std::max<uint64_t>(config_->ageDieTo, from) - from + 1;
    return static_cast<uint8_t>(from + static_cast<uint64_t>(randomNumber()) % span);
}

void Animal::setWorkerOwn(Human* citizen) {
    owner_.reset();
    if (citizen)
        owner_ = citizen->weak_from_this();
}

Human* Animal::getWorkerOwn() const {
    return owner_.lock().get();
}

void Animal::setHouse(Building* house) {
    dropHouse();
    LiveObject::setHouse(house);
    if (Building* now = getHouse())
        now->addAnimal(this);
}

void Animal::dropHouse() {
    if (Building* house = getHouse())
        house->removeAnimal(this);
    resetHouse();
}

// --- update ---

void Animal::update(uint64_t elapsedMs) {
    LiveObject::update(elapsedMs);
    if (config_->isWild())
        return;
    const uint32_t elapsed = static_cast<uint32_t>(elapsedMs);
    const uint32_t water = waterSatiety_;
    setWaterSatiety(elapsed < water ? water - elapsed : 0);
    if (static_cast<float>(config_->satietyReduceTemperatureMax) > GameTime::getInstance()->getTemperature()) {
        uint32_t loss = elapsed;
        if (const DiseaseConfig* disease = getDisease())
            loss = truncateToUint32(static_cast<float>(elapsed) * disease->increaseSatiety);
        const uint32_t satiety = satiety_;
        setSatiety(loss < satiety ? satiety - loss : 0);
    }
    Building* house = getHouse();
    if (house && config_->productionTimer > 0 && !config_->production.empty()) {
        productionTimer_ += elapsed;
        if (productionTimer_ >= config_->productionTimer) {
            productionTimer_ -= config_->productionTimer;
            ResourceList produced;
            for (const auto& entry : config_->production)
                if (entry.second > 0)
                    produced[entry.first] = static_cast<unsigned>(entry.second);
            house->deposit(produced);
        }
    }
}

void Animal::execTasks(uint64_t elapsedMs) {
    slaughterDecided_ = false;
    if (haveQueuedTasks())
        execCurrTask(elapsedMs);
    // The map runs the animals' executions as one job in list order, the plans after it in
    // parallel: decided here, the slaughters of one house's animals see each other in order.
    if (plansInHouseNext()) {
        decideSlaughter(*getHouse());
        slaughterDecided_ = true;
    }
}

bool Animal::plansInHouseNext() const {
    return !haveQueuedTasks() && !(funcBitMask_ & updateCallbackBit) && !config_->isWild() && getHouse();
}

// --- planning ---

bool Animal::tryAction() {
    LuaStackValue result = luaCall("action");
    return result.toBool(false);
}

void Animal::planTasks() {
    if (haveQueuedTasks()) {
        slaughterDecided_ = false;
        return;
    }
    if (funcBitMask_ & updateCallbackBit) {
        luaCall("update");
        return;
    }
    bool doAction = false;
    if (config_->actionPercent > 0 && static_cast<uint32_t>(randomNumber() % 101) > 100 - config_->actionPercent)
        doAction = (funcBitMask_ & actionCallbackBit) != 0;
    const uint32_t wait = GameTime::getInstance()->getSpeedMultiplier() * 1000;
    if (config_->isWild()) {
        planWild(doAction, wait);
        return;
    }
    if (Building* house = getHouse()) {
        if (!planInHouse(*house))
            return;
    } else {
        queueWalkForward(*this, findRandomWalkPos(2.0f, 0.2f, 5.0f));
    }
    if (doAction && tryAction())
        return;
    addTaskPlayAnimationOnce(randomAnimation("eat"), std::string());
    addTaskPlayAnimationOnce(randomAnimation("sleep"), std::string());
    addTaskPlayAnimation(randomAnimation("stay"), true);
    addTaskWait(wait);
}

bool Animal::fleeFromPeople() {
    std::vector<LiveObject*> near;
    const D3DXVECTOR3 at = getPos3D();
    GameMap::getInstance()->findAgentsInRadius(at, config_->visionRadius, near, this);
    D3DXVECTOR2 sum(0.0f, 0.0f);
    uint32_t count = 0;
    for (LiveObject* object : near) {
        if (object->getType() != 0)
            continue;
        Human* citizen = static_cast<Human*>(object);
        if (citizen->getWorkRole() == "hunter" || (citizen->getConfig() && citizen->getConfig()->getIsEnemy()))
            continue;
        const D3DXVECTOR2 p = citizen->getPos();
        sum.x += p.x;
        sum.y += p.y;
        ++count;
    }
    if (count == 0)
        return false;
    const float scale = 1.0f / static_cast<float>(count);
    const D3DXVECTOR2 mean(sum.x * scale, sum.y * scale);
    const D3DXVECTOR3 flee = GameMap::getInstance()->findFarWayPoint(at, mean, 50.0f);
    queueWalkTo(*this, flee, randomAnimation("walk"));
    addTaskPlayAnimation(randomAnimation("stay"), true);
    return true;
}

void Animal::planWild(bool doAction, uint32_t wait) {
    if (config_->fearPeople && fleeFromPeople())
        return;
    if (doAction && tryAction())
        return;
    // The target's draws before the animation's: the order of a call's arguments is the
    // compiler's.
    const D3DXVECTOR3 target = findRandomWalkPos(10.0f, 5.0f, 30.0f);
    queueWalkTo(*this, target, randomAnimation("walk"));
    if (!config_->eatResource.empty())
        addTaskPlayAnimationOnce(randomAnimation("eat"), std::string());
    addTaskPlayAnimation(randomAnimation("stay"), true);
    addTaskWait(wait);
}

void Animal::decideSlaughter(Building& house) {
    // A house without a work resource (the pasture sets none) has no limit to check. The
    // company counts the living animals only: one slaughtered or dying keeps no herd.
    if (house.getWorkerCount() >= 1 && getAge() >= config_->slaughteringAge && !isReserved() &&
        config_->slaughteringAge != 0 && house.getLivingAnimalCount() > 1) {
        const std::string workResource = house.getWorkMode("work_res");
        if (workResource.empty() || !Game::instance().isResourceLimitReached(workResource))
            damage(1000, 0, 0);
    }
}

bool Animal::planInHouse(Building& house) {
    if (!slaughterDecided_)
        decideSlaughter(house);
    slaughterDecided_ = false;
    // A slaughtered animal is dying: it eats, drinks and walks no more.
    if (getHealth() == 0)
        return false;
    // Feeding and drinking; a kind whose food or water gives nothing (0) takes none, nor one
    // above its maximum (a save's): the need would wrap round.
    const std::string& food = config_->eatResource;
    if (isHungry() && !food.empty() && config_->foodSatiety != 0 && satiety_ <= config_->satietyMax) {
        const uint32_t need = std::max<uint32_t>((config_->satietyMax - satiety_) / config_->foodSatiety, 1);
        const uint32_t available = house.getAvailableCount(food);
        if (available > 0) {
            const uint32_t take = std::min(need, available);
            if (house.retrieveResource(food, take)) {
                const uint64_t sum = static_cast<uint64_t>(take) * config_->foodSatiety + satiety_;
                setSatiety(static_cast<uint32_t>(std::min<uint64_t>(config_->satietyMax, sum)));
            }
        }
    }
    if (isThirst() && config_->waterSatietyPerWater != 0 && waterSatiety_ <= config_->waterSatietyMax) {
        const uint32_t need =
            std::max<uint32_t>((config_->waterSatietyMax - waterSatiety_) / config_->waterSatietyPerWater, 1);
        const uint32_t available = house.getAvailableCount("water");
        if (available > 0) {
            const uint32_t take = std::min(need, available);
            if (house.retrieveResource("water", take)) {
                const uint64_t sum = static_cast<uint64_t>(take) * config_->waterSatietyPerWater + waterSatiety_;
                setWaterSatiety(static_cast<uint32_t>(std::min<uint64_t>(config_->waterSatietyMax, sum)));
            }
        }
    }
    // Pregnancy.
    if (childbearingTimer_ == 0 && childbearingChance_ == 0 && house.getAnimalCount() < house.getMaxAnimalCount() &&
        getAge() >= config_->ageGrown) {
        childbearingTimer_ = config_->reproductionTimer;
        childbearingChance_ = 100;
    }
    // Pen walk.
    const int w = house.getWidthDefault();
    const int l = house.getLengthDefault();
    const int px = penStep(w);
    const int pz = penStep(l);
    const D3DXVECTOR3 local(static_cast<float>(px) - (static_cast<float>(w) * 0.5f - 2.0f), 0.0f,
                            static_cast<float>(pz) - (static_cast<float>(l) * 0.5f - 2.0f));
    ProxyMatrix matrix;
    // The house's turn reversed, through degrees with pi taken as 3.14.
    matrix.rotateY(house.angle * -57.32484f * 0.017453292f);
    const D3DXVECTOR2 at = house.getPos();
    matrix.translate(at.x, 0.0f, at.y);
    const D3DXVECTOR3 target = matrix.transform(local);
    if (canWalk(target))
        queueWalkTo(*this, target, randomAnimation("walk"));
    return true;
}

// --- breeding ---

uint32_t Animal::updateChildbearingTimer(uint32_t ms) {
    uint32_t d = ms;
    // Scaled in single precision, as the other bonuses: in double a bonus such as 0.7 would
    // take a millisecond less off a step of 100.
    if (getHouse())
        d = truncateToUint32(
            static_cast<double>(static_cast<float>(ms) * GameMap::getInstance()->getTechnologyValue(0)));
    const uint32_t timer = childbearingTimer_;
    childbearingTimer_ = timer > d ? timer - d : 0;
    return childbearingTimer_;
}

void Animal::giveBirth() {
    Building* house = getHouse();
    if (house && house->getAnimalCount() < house->getMaxAnimalCount() &&
        randomNumber() % 101 < static_cast<int>(childbearingChance_))
        house->createAnimal(config_->name, getUID());
}

// --- death ---

void Animal::die(const std::string& animation, const std::string& logText) {
    if (Human* owner = getWorkerOwn()) {
        teleportTo(owner->getPos());
        owner->clearAllTasks();
        owner->resetSaddleAnimal();
        owner->updateLoadFactor();
        owner_.reset();
    }
    LiveObject::die(animation, logText);
}

void Animal::logDeath(const std::wstring& reason, const D3DXVECTOR2& position) {
    if (config_->isWild())
        return;
    LanguageManager* language = LanguageManager::getInstance();
    std::wstring text = language->localize(config_->kind ? L"@animal_dead@" : L"@animal_dead_w@");
    replaceFirst(text, L"%TYPE%", language->localize(L"@" + getTypeName() + L"@"));
    replaceFirst(text, L"%REASON%", language->localize(reason));
    if (WindowLogs* logs = WindowLogs::getInstance())
        logs->addLog(toUtf16(text), 16, 2, &position);
}

void Animal::leaveLoot() {
    GameMap* map = GameMap::getInstance();
    LootDesc desc;
    if (!map->takeLootDesc(getUID(), desc, true))
        return;
    if (Animal* collector = map->getAnimal(desc.collectorId))
        if (collector->getConfig()->isWild())
            return;
    Building* house = getHouse();
    if (!config_->isWild() && house) {
        map->createLootInBuilding(config_->name, house->getUID(), getAge() < config_->slaughteringAge ? 0.5f : 1.0f);
        return;
    }
    if (desc.collectorId == 0)
        return;
    if (Human* citizen = map->getWorker(desc.collectorId))
        map->releaseHolderTransportStorage(citizen);
    map->createLoot(getPos(), config_->name, desc.collectorId, desc.value, 1.0f);
}

// --- mesh ---

void Animal::updateMesh() {
    bool visible = isVisible();
    D3DXVECTOR2 at(0.0f, 0.0f), facing(facingX_, facingY_);
    float height = height_;
    float rot = getModelRotateAngle();
    guardedStep(QNL_HERE, "Animal.updateMesh(check)", [&] {
        at = getPos();
        Human* owner = getWorkerOwn();
        if (!owner || isDieingTask())
            return;
        visible = true;
        at = owner->getPos();
        height = owner->getHeight();
        facing = owner->getDir();
        rot = owner->getModelRotateAngle();
    });
    guardedStep(QNL_HERE, "Animal.updateMesh(set)", [&] {
        const float yaw = rot - std::atan2(facing.y, facing.x);
        placeCharacter(at.x, at.y, visible ? height : hiddenHeight, yaw, nullptr);
    });
}

// --- save and load ---

void Animal::save(pugi::xml_node& node) const {
    LiveObject::save(node);
    node.append_attribute("n").set_value(config_->name.c_str());
    if (productionTimer_ != 0)
        node.append_attribute(productionTimerKey).set_value(productionTimer_.load());
}

bool Animal::load(const pugi::xml_node& node, int version) {
    const bool loaded = LiveObject::load(node, version);
    productionTimer_ = node.attribute(productionTimerKey).as_uint(0);
    return loaded;
}

} // namespace QNL
