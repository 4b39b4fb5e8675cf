#include "game/citizens/Human.h"

#include "game/map/GameMap.h"

#include "game/buildings/Building.h"
#include "game/config/GameConfig.h"
#include "game/config/HumanConfig.h"
#include "game/world/Animal.h"
#include "game/map/GameMap.h"

#include <engine/core/Guarded.h>

#include "game/world/IconsConfig.h"
#include "game/script/LuaFuncNames.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

namespace QNL {

namespace {
uint32_t humanBlockSize() {
    return 4194304;
}
} // namespace

FixedObjectPool<> Human::pool(sizeof(Human), humanBlockSize, 8);
std::atomic<uint64_t> Human::liveCount{0};

Human::Human() : LiveObject(false, 0, 0, std::string()), relocationTimer(std::rand() % 1000) {
    liveCount.fetch_add(1);
}

Human::Human(bool male, uint8_t age, const HumanConfig* config)
    : LiveObject(male, age, 0, config ? config->getLuaClass() : std::string()), relocationTimer(std::rand() % 1000),
      config_(config) {
    liveCount.fetch_add(1);
}

uint32_t Human::getAdultAge() const {
    return config_ ? config_->adultAge : 0;
}

Animal* Human::getSaddleAnimal() const {
    return saddleAnimal_.lock().get();
}

void Human::setSaddleAnimal(const std::shared_ptr<Animal>& animal) {
    saddleAnimal_ = animal;
}

void Human::execTasks(uint64_t elapsedMs) {
    guardedStep(QNL_HERE, "Human.execTasks", [&] { execCurrTask(elapsedMs); });
}

Human::~Human() {
    liveCount.fetch_sub(1);
}

std::vector<std::string> Human::getLuafuncNames() {
    return getHumanLuafuncNames();
}

void Human::handOverWork() {
    if (!workRole.empty()) {
        for (const std::shared_ptr<Human>& other : GameMap::getInstance()->getCitizens()) {
            if (other.get() == this || !other->workRole.empty() || other->getAge() < other->getAdultAge() ||
                other->getSaddleAnimal())
                continue;
            other->workRole = workRole;
            other->dropWorkHouse();
            break;
        }
    }
    dropWorkHouse();
    dropVisitHouse();
    setInsideBuilding(nullptr);
}

void Human::update(uint64_t elapsedMs) {
    const int64_t step = static_cast<int64_t>(std::min<uint64_t>(elapsedMs, 1u << 30));
    int32_t timer = relocationTimer.load();
    while (!relocationTimer.compare_exchange_weak(
        timer, static_cast<int32_t>(std::max<int64_t>(static_cast<int64_t>(timer) - step, INT_MIN)))) {
    }
    LiveObject::update(elapsedMs);
}

void Human::setHouse(Building* house) {
    if (Building* old = getHouse())
        old->removeWorker(this);
    LiveObject::setHouse(house);
    if (house)
        house->addWorker(this);
}

void Human::dropHouse() {
    if (Building* old = getHouse())
        old->removeWorker(this);
    LiveObject::dropHouse();
}

Building* Human::getWorkHouse() const {
    return workHouse_.lock().get();
}

void Human::setWorkHouse(Building* building) {
    dropWorkHouse();
    if (!building)
        return;
    workHouse_ = building->weak_from_this();
    building->addWorker(this);
}

void Human::dropWorkHouse() {
    if (const std::shared_ptr<Building> old = workHouse_.lock())
        old->removeWorker(this);
    workHouse_.reset();
}

void Human::forgetWorkHouse() {
    workHouse_.reset();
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

bool Human::isAdult() const {
    return config_ && getAge() >= config_->adultAge;
}

void Human::study(uint32_t ms, bool) {
    studyTime += ms;
}

void Human::attachCertainTool(const std::string& category) {
    const std::string tool = luaCall("getCertainTool", category).toString(std::string());
    if (!tool.empty())
        attachTool(tool);
}

bool Human::isChild() const {
    return config_ && getAge() < config_->teenAge;
}

} // namespace QNL
