#include "game/citizens/Human.h"

#include "game/map/GameMap.h"

#include "game/buildings/Building.h"
#include "game/config/BuildingConfig.h"
#include "game/config/BuildingType.h"
#include "game/config/DiseaseConfig.h"
#include "game/config/GameConfig.h"
#include "game/config/HumanConfig.h"
#include "game/config/LanguageManager.h"
#include "game/config/ResourceConfig.h"
#include "game/frame/EventSystem.h"
#include "game/ui/WindowLogs.h"
#include "game/world/Animal.h"
#include "game/world/GameTime.h"
#include "game/world/IconsObject.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>
#include <engine/core/MathUtils.h>
#include <engine/core/StringUtils.h>
#include <engine/lua/LuaStackValue.h>
#include <engine/scene/SkeletalCharacter.h>

#include "game/script/LuaFuncNames.h"
#include "game/world/IconsConfig.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <engine/core/RandomStream.h>

namespace QNL {

namespace {
// A loss scaled by a configuration's factor: below 0 or no number is none, beyond 64 bits the most.
uint64_t humanScaledLoss(float loss) {
    if (!(loss > 0.0f))
        return 0;
    return loss >= 18446744073709551616.0f ? UINT64_MAX : static_cast<uint64_t>(loss);
}

uint32_t humanBlockSize() {
    return 4194304;
}

uint64_t humanGameNow() {
    return GameTime::getInstance()->time;
}

const GameParams& humanParams() {
    return GameConfig::getInstance()->params;
}

// The resource of that name, null (logged) when the configuration has none.
const ResourceConfig* findEquipment(const std::string& name) {
    const GameConfig* config = GameConfig::getInstance();
    if (const ResourceConfig* found = config->findResourceCfg(name))
        return found;
    // Without any resource table (tools, tests) the defaults stand in silently.
    if (config->resourceCfgs && !config->resourceCfgs->empty()) {
        QLOG(2) << "resource not found [" << name << "]";
    }
    return nullptr;
}

std::wstring localizeKey(const std::string& key) {
    return LanguageManager::getInstance()->localize(utf8ToWide(key));
}
} // namespace

FixedObjectPool<> Human::pool(sizeof(Human), humanBlockSize, 8);
std::atomic<uint64_t> Human::liveCount{0};

Human::Human() : LiveObject(false, 0, 0, std::string()), relocationTimer(randomNumber() % 1000) {
    iconTimer = static_cast<uint32_t>(randomNumber() % 500);
    liveCount.fetch_add(1);
}

Human::Human(bool male, uint8_t age, const HumanConfig* config, const std::string& initArgument)
    : LiveObject(male, age, 0, config ? config->getLuaClass() : std::string()), relocationTimer(0),
      config_(config) {
    const GameConfig* game = GameConfig::getInstance();
    // Without loaded name lists (tools, tests) the citizen stays unnamed.
    if (!(male ? game->maleNames : game->femaleNames).empty())
        name = game->getRandomName(male);
    relocationTimer = randomNumber() % 1000;
    iconTimer = static_cast<uint32_t>(randomNumber() % 500);
    liveCount.fetch_add(1);
    if (!config || config->getLuaClass().empty()) {
        initFoodTimes();
        return;
    }
    LuaMutexGuard lock(*this);
    initFoodTimes();
    if (hasLuaMethod("getFuncBitMask")) {
        LuaStackValue mask = luaCall("getFuncBitMask");
        luaFuncMask = static_cast<uint32_t>(mask.toInt(0));
    }
    if (hasLuaMethod("init"))
        luaCall("init", initArgument);
}

Human::~Human() {
    liveCount.fetch_sub(1);
    // A queued visit or reservation is given back while this is still a citizen.
    clearAllTasks();
    removeToolBrush();
    removeProfessionKitBrush();
    removeResourceBrush();
    releaseIcons();
}

std::vector<std::string> Human::getLuafuncNames() {
    return getHumanLuafuncNames();
}

void Human::attachCertainTool(const std::string& category) {
    getCertainTool(category);
}

// --- kind and age ---

bool Human::isCitizen() const {
    return config_ && config_->isCitizen;
}

uint32_t Human::getAdultAge() const {
    return config_ ? config_->adultAge : 0;
}

uint32_t Human::getAgeCategory() const {
    if (!config_)
        return 2;
    const uint32_t age = getAge();
    if (age < config_->teenAge)
        return 0;
    return age < config_->adultAge ? 1 : 2;
}

bool Human::isElderly() const {
    return config_ && getAge() >= config_->elderlyAge;
}

float Human::getSatietyCoefficient() const {
    if (!config_)
        return 1.0f;
    switch (getAgeCategory()) {
    case 0:
        return config_->childSatietyCoef;
    case 1:
        return config_->teenSatietyCoef;
    default:
        return config_->adultSatietyCoef;
    }
}

// --- what the living object asks of its kind ---
// A value the kind leaves at 0 (no maximum, no radius, no speed) is the living object's.

bool Human::satietyConfigured() const {
    return config_ && config_->maxSatiety > 0;
}

bool Human::heatConfigured() const {
    return config_ && config_->maxHeat != 0;
}

float Human::getRadius() const {
    return config_ && config_->radius != 0.0f ? config_->radius : LiveObject::getRadius();
}

float Human::getSphereRadius() const {
    return config_ && config_->sphereRadius != 0.0f ? config_->sphereRadius : LiveObject::getSphereRadius();
}

D3DXVECTOR3 Human::getSphereCenter() const {
    return config_ ? D3DXVECTOR3(config_->sphereCenterX, config_->sphereCenterY, config_->sphereCenterZ)
                   : LiveObject::getSphereCenter();
}

std::string Human::getAnimationDie() {
    return config_ && !config_->dieAnimationName.empty() ? config_->dieAnimationName
                                                         : LiveObject::getAnimationDie();
}

uint32_t Human::getSatietyMax() const {
    return satietyConfigured() ? static_cast<uint32_t>(config_->maxSatiety) : LiveObject::getSatietyMax();
}

bool Human::isHungry() const {
    return satietyConfigured() ? getSatiety() <= config_->criticalSatiety : LiveObject::isHungry();
}

bool Human::isFrozen() const {
    return heatConfigured() ? getHeat() < config_->criticalHeat : LiveObject::isFrozen();
}

uint32_t Human::getHeatNormal() const {
    return heatConfigured() ? config_->normalHeat : LiveObject::getHeatNormal();
}

uint32_t Human::getHeatMax() const {
    return heatConfigured() ? config_->maxHeat : LiveObject::getHeatMax();
}

uint32_t Human::getHealthMax() const {
    return config_ && config_->maxHealth != 0 ? config_->maxHealth : LiveObject::getHealthMax();
}

uint32_t Human::getCarryingCapacity() const {
    if (!config_ || config_->carryingCapacity <= 0)
        return LiveObject::getCarryingCapacity();
    uint32_t capacity = static_cast<uint32_t>(config_->carryingCapacity);
    if (additionWeight)
        capacity += config_->additionalCarryingCapacity;
    return capacity;
}

uint8_t Human::rollDeadAge() {
    if (!config_ || (config_->dieRangeBegin == 0 && config_->dieRangeEnd == 0))
        return LiveObject::rollDeadAge();
    const uint64_t begin = config_->dieRangeBegin;
    const uint64_t end = std::max<uint64_t>(config_->dieRangeEnd, begin);
    return static_cast<uint8_t>(begin + static_cast<uint64_t>(randomNumber()) % (end - begin + 1));
}

float Human::getBaseSpeed() const {
    return config_ && config_->baseSpeed != 0.0f ? config_->baseSpeed : LiveObject::getBaseSpeed();
}

float Human::getCurrentSpeed() const {
    float speed = LiveObject::getCurrentSpeed();
    if (isElderly())
        speed *= humanParams().getFloat("workerWalkDecreaseByAge");
    if (Building* house = getHouse())
        speed *= house->getMoveScale();
    if (Building* work = getWorkHouse())
        speed *= work->getMoveScale();
    return speed * BuffList::getMoveScale();
}

float Human::getWorkEfficiency() const {
    float efficiency = LiveObject::getWorkEfficiency();
    if (toolConfig)
        efficiency *= toolConfig->getWorkBonus();
    if (isElderly())
        efficiency *= humanParams().getFloat("workerWorkDecreaseByAge");
    if (isEducated())
        efficiency *= humanParams().getFloat("workerWorkdIncreaseByEducation");
    if (Building* house = getHouse())
        efficiency *= house->getWorkScale();
    if (Building* work = getWorkHouse())
        efficiency *= work->getWorkScale();
    return efficiency * BuffList::getWorkScale();
}

int32_t Human::getHappiness() const {
    int32_t happiness = 0;
    if (Building* house = getHouse())
        happiness += house->getHappiness();
    happiness += BuffList::getHappiness();
    if (config_ && getAge() >= config_->adultAge && getToolType() != "default_tool")
        happiness += static_cast<int32_t>(humanParams().getUint("workerToolHappiness"));
    if (config_ && getAge() >= config_->teenAge && getDressType() != "default_dress")
        happiness += static_cast<int32_t>(humanParams().getUint("workerDressHappiness"));
    if (Building* work = getWorkHouse())
        happiness += work->getHappiness();
    return happiness;
}

uint32_t Human::getHappinessMax() const {
    uint32_t maximum = humanParams().getUint("baseHappiness");
    if (config_ && getAge() >= config_->adultAge)
        maximum += humanParams().getUint("workerToolHappiness");
    if (config_ && getAge() >= config_->teenAge)
        maximum += humanParams().getUint("workerDressHappiness");
    return maximum;
}

uint32_t Human::getWork(uint32_t ms) const {
    Human& self = const_cast<Human&>(*this);
    if (getToolType() != "default_tool") {
        if (toolDuration > ms)
            self.toolDuration -= ms;
        else
            self.setToolType("default_tool");
    }
    // An efficiency of no number or below 0 does no work; work beyond 32 bits is held to them.
    return truncateToUint32(static_cast<float>(ms) * getCachedWorkEfficiency());
}

// --- food ---

void Human::initFoodTimes() {
    foodTimes.clear();
    const uint64_t now = humanGameNow();
    for (const auto& entry : GameConfig::getInstance()->foodsByVitamin)
        foodTimes.push_back(FoodTime{static_cast<uint32_t>(entry.first), now});
}

void Human::sortFoodTimes() {
    std::stable_sort(foodTimes.begin(), foodTimes.end(),
                     [](const FoodTime& a, const FoodTime& b) { return a.lastEaten < b.lastEaten; });
}

void Human::eat(uint32_t amount, const std::string& food) {
    const uint64_t sum = static_cast<uint64_t>(getSatiety()) + amount;
    setSatiety(static_cast<uint32_t>(std::min<uint64_t>(getSatietyMax(), sum)));
    if (const ResourceConfig* resource = findEquipment(food)) {
        const uint64_t now = humanGameNow();
        for (const uint32_t vitamin : resource->getVitamins())
            for (FoodTime& time : foodTimes)
                if (time.type == vitamin)
                    time.lastEaten = now;
    }
    sortFoodTimes();
}

uint32_t Human::getFoodDeclining() const {
    const uint64_t now = humanGameNow();
    const uint64_t period = humanParams().getUint("workerFoodDecliningPeriod");
    uint32_t count = 0;
    for (const FoodTime& time : foodTimes)
        if (now - time.lastEaten > period)
            ++count;
    return count;
}

float Human::getImmunityDeclining() const {
    const uint32_t n = getFoodDeclining();
    const DiseaseDecliningCfgs* list = GameConfig::getInstance()->diseaseDecliningCfgs;
    // An empty list gives no declining.
    if (n < 1 || !list || list->empty())
        return 0.0f;
    return (*list)[std::min<size_t>(n - 1, list->size() - 1)];
}

// --- disease, study ---

void Human::setDisease(const DiseaseConfig* disease) {
    LiveObject::setDisease(disease);
    // Without the icon table (no GUI start-up) there is nothing to show.
    if (disease && workerIconsConfig.initialised)
        setDiseaseTooltip("@" + disease->getName() + "@");
}

bool Human::isEducated() const {
    return config_ && studyTime >= config_->educationTime;
}

void Human::study(uint32_t ms, bool silent) {
    if (!config_ || studyTime >= config_->educationTime)
        return;
    studyTime = static_cast<uint32_t>(
        std::min<uint64_t>(config_->educationTime, static_cast<uint64_t>(studyTime) + ms));
    if (!silent && studyTime >= config_->educationTime) {
        addEventUID(34, getName(), getUID());
        workEfficiency_ = getWorkEfficiency();
    }
}

// --- equipment ---

void Human::setDressType(const std::string& type) {
    dressConfig = findEquipment(type);
    dressDuration = dressConfig ? dressConfig->getEquipDuration() : 0;
    updateVisualDress();
}

std::string Human::getDressType() const {
    return dressConfig ? dressConfig->getName() : std::string("default_dress");
}

void Human::setToolType(const std::string& type) {
    toolConfig = findEquipment(type);
    toolDuration = toolConfig ? toolConfig->getEquipDuration() : 0;
    workEfficiency_ = getWorkEfficiency();
}

std::string Human::getToolType() const {
    return toolConfig ? toolConfig->getName() : std::string("default_tool");
}

void Human::setWorkRole(const std::string& role) {
    {
        std::lock_guard<std::mutex> lock(workMutex);
        workRole = role;
    }
    removeProfessionKitBrush();
}

void Human::setAdditionWeight(bool on) {
    additionWeight = on;
    updateLoadFactor();
}

void Human::updateLoadFactor() {
    LiveObject::updateLoadFactor();
    attachResource();
}

bool Human::doScipt(const std::string& method) {
    LuaMutexGuard lock(*this);
    return luaCall(method).toBool(false) == true;
}

// --- life ---

bool Human::initFromConfig(const D3DXVECTOR3& position) {
    if (!LiveObject::initFromConfig(position))
        return false;
    // The body is dressed when its skeleton is applied; no refresh is queued here.
    dressConfig = findEquipment("default_dress");
    dressDuration = dressConfig ? dressConfig->getEquipDuration() : 0;
    setToolType("default_tool");
    return true;
}

void Human::clearAllTasks() {
    LiveObject::clearAllTasks();
    attachTool("");
}

void Human::update(uint64_t elapsedMs) {
    LiveObject::update(elapsedMs);
    if (!config_)
        return;
    const GameParams& params = humanParams();
    uint64_t satietyLoss = elapsedMs;
    uint64_t heatLoss = elapsedMs;
    if (const DiseaseConfig* disease = getDisease()) {
        satietyLoss = humanScaledLoss(static_cast<float>(elapsedMs) * disease->increaseSatiety);
        heatLoss = humanScaledLoss(static_cast<float>(elapsedMs) * disease->increaseWarm);
    }
    const bool inside = isInside();
    const float temperature = GameTime::getInstance()->getTemperature();
    const float effective =
        inside ? temperature + static_cast<float>(params.getInt("houseAdditionTemperature")) : temperature;
    const uint64_t heatMax = getHeatMax();
    uint64_t heat = getHeat();
    bool heatedByHouse = false;
    if (inside) {
        const std::shared_ptr<Building> building = insideBuilding_.lock();
        if (building && building->getConfig() && building->getType() == House) {
            if (static_cast<float>(params.getInt("houseWarmMinTemperature")) >= temperature &&
                building->heatingTimer == 0)
                building->consumeHeatingFuel();
            if (building->heatingTimer > 0) {
                heat = std::min<uint64_t>(heatMax, heat + elapsedMs * building->heatTransfer);
                heatedByHouse = true;
            }
        }
    }
    if (effective >= static_cast<float>(params.getInt("workerWarmMinTemperature"))) {
        heat = std::min<uint64_t>(heatMax, heat + elapsedMs * params.getUint("workerHeatRecovery"));
    } else if (!heatedByHouse) {
        const float coldMin = dressConfig ? static_cast<float>(dressConfig->coldTemperatureMin) : 0.0f;
        const float resist = dressConfig ? dressConfig->getColdResist() : 1.0f;
        const float coldness = std::max(0.0f, coldMin - effective);
        const uint64_t loss = humanScaledLoss(static_cast<float>(heatLoss) * coldness * resist);
        heat = loss >= heat ? 0 : heat - loss;
        if (getDressType() != "default_dress" && dressDuration > elapsedMs)
            dressDuration -= static_cast<uint32_t>(elapsedMs);
        else
            setDressType("default_dress");
    }
    setHeat(static_cast<uint32_t>(heat));
    const uint64_t satiety = getSatiety();
    setSatiety(static_cast<uint32_t>(satietyLoss >= satiety ? 0 : satiety - satietyLoss));
}

void Human::updateFrame(uint64_t ms) {
    updateStatusIcons(ms);
}

// --- status icons ---

void Human::updateStatusIcons(uint64_t ms) {
    refreshStatusIcons(ms);
    lowerRelocationTimer(ms);
}

void Human::lowerRelocationTimer(uint64_t ms) {
    const int64_t step = static_cast<int64_t>(std::min<uint64_t>(ms, 1u << 30));
    int32_t timer = relocationTimer.load();
    while (!relocationTimer.compare_exchange_weak(
        timer, static_cast<int32_t>(std::max<int64_t>(static_cast<int64_t>(timer) - step, INT_MIN)))) {
    }
}

void Human::refreshStatusIcons(uint64_t ms) {
    iconTimer += static_cast<uint32_t>(std::min<uint64_t>(ms, 1u << 30));
    if (iconTimer < 500)
        return;
    // Without the icon table (no GUI start-up) there is nothing to show.
    if (!config_ || !workerIconsConfig.initialised) {
        iconTimer = 0;
        return;
    }
    const bool visible = isVisible();
    const auto set = [this](uint32_t index, bool on) {
        if (on)
            showStatusIcon(index);
        else
            hideStatusIcon(index);
    };
    const float maxSatiety = static_cast<float>(getSatietyMax());
    const float maxHeat = static_cast<float>(getHeatMax());
    set(iconDisease, visible && isDiseased());
    set(iconHungry, visible && maxSatiety > 0.0f && static_cast<float>(getSatiety()) / maxSatiety < 0.2f);
    set(iconFrozen, visible && maxHeat > 0.0f && static_cast<float>(getHeat()) / maxHeat < 0.2f);
    const std::string role = getWorkRole();
    set(iconNoWork, visible && role != "builder" && !role.empty() && !getWorkHouse());
    set(iconHomeless, visible && !getHouse());
    iconTimer = 0;
}

void Human::releaseIcons() {
    GameMap::releaseIconsObject(std::exchange(icons, nullptr));
}

// --- birth, age and messages ---

void Human::giveBirth() {
    Building* house = getHouse();
    if (!house)
        return;
    if (randomNumber() % 101 < static_cast<int>(getChildbearingChance())) {
        D3DXVECTOR3 door;
        if (!house->getDoorPosition(house->getPos(), door))
            return;
        GameMap::getInstance()->createLiveObjectOnUpdate(0, "Peasant", randomNumber() % 2 == 1, 0, door,
                                                         house->getUID(), false, getUID());
        return;
    }
    if (WindowLogs* logs = WindowLogs::getInstance()) {
        const D3DXVECTOR2 at = house->getPos();
        logs->addLog(wideToUtf16(localizeKey("@log_die_birth@")), LOG_POPULATION, LOG_COLOR_WARNING, &at);
    }
    const float drawn = static_cast<float>(randomNumber() % 10001) * 0.01f;
    if (humanParams().getFloat("citizenMotherBadBirthChanceDie") >= drawn)
        die(getAnimationDie(), "@log_die_childbirth@");
}

std::string Human::getProfessionKey() const {
    const std::string role = getWorkRole();
    if (!role.empty())
        return "@prof_" + role + "@";
    switch (getAgeCategory()) {
    case 0:
        return "@child@";
    case 1:
        return "@teenager@";
    default:
        return "@prof_laborer@";
    }
}

void Human::logDeath(const std::wstring& reason, const D3DXVECTOR2& position) {
    std::wstring text = localizeKey("@worker_dead@");
    replaceFirstW(text, L"%PROF%", localizeKey(getProfessionKey()));
    replaceFirstW(text, L"%NAME%", utf8ToWide(getName()));
    replaceFirstW(text, L"%REASON%", LanguageManager::getInstance()->localize(reason));
    if (WindowLogs* logs = WindowLogs::getInstance())
        logs->addLog(wideToUtf16(text), LOG_POPULATION, LOG_COLOR_WARNING, &position);
}

void Human::logMessage(const std::string& textKey, int colour) {
    std::wstring text = localizeKey(textKey);
    replaceFirstW(text, L"%PROF%", localizeKey(getProfessionKey()));
    replaceFirstW(text, L"%NAME%", utf8ToWide(getName()));
    if (WindowLogs* logs = WindowLogs::getInstance())
        logs->addLog(wideToUtf16(text), LOG_POPULATION, colour, nullptr, getUID());
}

void Human::onNewAge() {
    LiveObject::onNewAge();
    if (!config_)
        return;
    if (getAge() == config_->teenAge)
        logMessage("@citizen_age_teenager@", LOG_COLOR_NORMAL);
    else if (getAge() == config_->adultAge)
        logMessage("@citizen_age_grown@", LOG_COLOR_NORMAL);
}

// --- positions ---

float Human::getBodyHeight() const {
    if (!config_)
        return 0.0f;
    if (getAge() >= config_->adultAge)
        return isMale() ? config_->maleHeight : config_->femaleHeight;
    return isMale() ? config_->maleTeenHeight : config_->femaleTeenHeight;
}

D3DXVECTOR3 Human::getBasePoint() const {
    if (isVisible() && character_) {
        const float* world = character_->getTransform();
        return D3DXVECTOR3(world[12], world[13], world[14]);
    }
    const D3DXVECTOR2 at = getPos();
    return D3DXVECTOR3(at.x, getHeight(), at.y);
}

D3DXVECTOR3 Human::getWindowPos() const {
    D3DXVECTOR3 at = getBasePoint();
    at.y += getBodyHeight();
    return at;
}

D3DXVECTOR3 Human::getBodyCenterPos() const {
    D3DXVECTOR3 at = getBasePoint();
    at.y += getBodyHeight() * 0.5f;
    return at;
}

// --- relations ---

Animal* Human::getSaddleAnimal() const {
    return saddleAnimal_.lock().get();
}

void Human::setSaddleAnimal(const std::shared_ptr<Animal>& animal) {
    saddleAnimal_ = animal;
    updateLoadFactor();
}

void Human::setSaddleAnimal(Animal* animal) {
    std::shared_ptr<Animal> shared;
    if (animal)
        shared = std::dynamic_pointer_cast<Animal>(animal->getWeakPtr().lock());
    setSaddleAnimal(shared);
}

int Human::luaGetLuafuncNames(lua_State* L) {
    pushStringArray(L, getLuafuncNames());
    return lua_gettop(L);
}

void Human::handOverWorkRole() {
    const std::string role = getWorkRole();
    if (!role.empty() && GameMap::hasInstance()) {
        for (const std::shared_ptr<Human>& other : GameMap::getInstance()->getCitizens()) {
            if (other.get() == this || !other->getWorkRole().empty() || !other->isAdult() || !other->config_ ||
                other->getSaddleAnimal())
                continue;
            other->setWorkRole(role);
            other->dropWorkHouse();
            break;
        }
    }
    dropWorkHouse();
    dropVisitHouse();
}

void Human::setHouse(Building* house) {
    dropHouse();
    LiveObject::setHouse(house);
    if (Building* now = getHouse())
        now->addWorker(this);
}

void Human::dropHouse() {
    if (Building* old = getHouse())
        old->removeWorker(this);
    resetHouse();
}

Building* Human::getWorkHouse() const {
    std::lock_guard<std::mutex> lock(workMutex);
    return workHouse_.lock().get();
}

std::string Human::getWorkRoleAndHouse(bool& hasWorkHouse) const {
    std::lock_guard<std::mutex> lock(workMutex);
    hasWorkHouse = !workHouse_.expired();
    return workRole;
}

void Human::setWorkHouse(Building* building) {
    dropWorkHouse();
    if (!building)
        return;
    if (building->getWorkerCount() >= building->getMaxWorkerCount())
        return;
    {
        std::lock_guard<std::mutex> lock(workMutex);
        workHouse_ = building->weak_from_this();
    }
    building->addWorker(this);
    recomputeSpeedAndEfficiency();
}

void Human::dropWorkHouse() {
    std::shared_ptr<Building> old;
    {
        std::lock_guard<std::mutex> lock(workMutex);
        old = workHouse_.lock();
    }
    // The building's listeners still see the work house while it lets the worker go.
    if (old)
        old->removeWorker(this);
    {
        std::lock_guard<std::mutex> lock(workMutex);
        workHouse_.reset();
    }
    recomputeSpeedAndEfficiency();
}

void Human::forgetWorkHouse() {
    {
        std::lock_guard<std::mutex> lock(workMutex);
        workHouse_.reset();
    }
    recomputeSpeedAndEfficiency();
}

bool Human::setVisitHouse(Building* building) {
    dropVisitHouse();
    if (!building || !building->addVisitor(this))
        return false;
    std::lock_guard<std::mutex> lock(visitHouseMutex_);
    visitHouse_ = building->weak_from_this();
    return true;
}

Building* Human::getVisitHouse() const {
    std::lock_guard<std::mutex> lock(visitHouseMutex_);
    return visitHouse_.lock().get();
}

void Human::dropVisitHouse() {
    std::shared_ptr<Building> old;
    {
        std::lock_guard<std::mutex> lock(visitHouseMutex_);
        old = visitHouse_.lock();
        visitHouse_.reset();
    }
    if (old)
        old->removeVisitor(this);
}

void Human::resetVisitHouse() {
    std::lock_guard<std::mutex> lock(visitHouseMutex_);
    visitHouse_.reset();
}

} // namespace QNL
