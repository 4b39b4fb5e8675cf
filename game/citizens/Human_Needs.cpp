// The citizen's own needs, planned when its queue has run empty and its script class leaves
// them to the game: storing what it carries, the riding animal, a held transport pile,
// fighting, falling ill and healing, the house, the tool, the dress, relaxation and school.
// Each behaviour queues its whole sequence and answers true, or queues nothing.
#include "game/citizens/Human.h"

#include "game/buildings/Building.h"
#include "game/config/BuildingConfig.h"
#include "game/config/DiseaseConfig.h"
#include "game/config/GameConfig.h"
#include "game/config/GameInfo.h"
#include "game/config/HumanConfig.h"
#include "game/map/BarnsList.h"
#include "game/map/BuildingProfessionFilter.h"
#include "game/map/GameMap.h"
#include "game/world/Animal.h"
#include "game/world/Game.h"
#include "game/world/ResourceOut.h"

#include <cmath>
#include <cstdlib>
#include <engine/core/RandomStream.h>

namespace QNL {

namespace {

float needsParam(const char* name) {
    return GameConfig::getInstance()->params.getFloat(name);
}

// Built, not burning, not paused and with a worker.
bool needsServes(const Building& building) {
    return building.isWorking() && !building.isPaused() && building.getWorkerCount() >= 1;
}

// The buildings of the profession within the radius around the origin, nearest to the point
// first.
GameMap::BuildingVector needsByProfession(const std::string& profession, const D3DXVECTOR2& origin, float radius,
                                          const D3DXVECTOR2& point) {
    GameMap::BuildingVector found;
    GameMap::getInstance()->findBuildingsByProfession(BuildingProfessionFilter(profession, origin, radius * radius),
                                                      found);
    sortByDistance(point, found);
    return found;
}

// The percentage roll of 0.00 to 100.00 falls below the chance.
bool needsRollBelow(float chance) {
    return chance > static_cast<float>(randomNumber() % 10001) * 0.01f;
}

float needsShare(uint32_t value, uint32_t maximum) {
    return maximum == 0 ? 1.0f : static_cast<float>(value) / static_cast<float>(maximum);
}

} // namespace

void Human::runNativeNeeds() {
    ++improveCount;
    const int threshold = 2 + randomNumber() % 4;
    bool improve = false;
    if (improveCount > threshold) {
        improveCount = 0;
        improve = true;
    }
    if (planStoreResource() || planStableTransport() || planTransferResourceOut(true) || planFight() ||
        checkDiseaseOnset() || planHealInHospital() || planGoToHospital() || planHomeCare() || planFastHeal())
        return;
    if (improve && (planGetTool() || planGetDress() || planRelax()))
        return;
    if (planStudy())
        return;
    planTransferResourceOut(false);
}

uint32_t Human::getTeenAgeOfKind() const {
    return config_ ? config_->teenAge : 0;
}

uint32_t Human::getAdultAgeOfKind() const {
    return config_ ? config_->adultAge : 0;
}

void Human::queueVisitPivot(Building& building, bool entering) {
    const Pivot pivot = building.getFreeWorkerPivot("Visit_", this);
    if (!pivot.isValid()) {
        queueGoToBuildingIfOutside(*this, building);
        return;
    }
    queueWalkForwardToPivot(*this, pivot.getPos3D());
    if (entering && building.needEnter())
        addTaskEnter(&building);
    if (pivot.isDirection())
        addTaskRotate(pivot.getDir());
}

bool Human::planStoreResource() {
    if (isStorageEmpty())
        return false;
    const std::string resource = getFirstResource();
    if (resource == "water") {
        clearStorage();
        return false;
    }
    const unsigned count = getResourceCount(resource);
    Building* barn = GameMap::getInstance()->getNearestBarnToDeposit(this, getPos(), resource, count, nullptr, false);
    if (!barn) {
        clearStorage();
        return false;
    }
    addTaskSetHint("@hint_store_res@");
    if (getSaddleAnimal()) {
        queueWalkToDoor(*this, *barn, "skip");
        addTaskDepositInventory(*barn, resource, count);
    } else {
        queueCarryToDeposit(*this, *barn, resource, count);
        addTaskPlayAnimation("stay", true);
    }
    addTaskResetHint();
    return true;
}

bool Human::planStableTransport() {
    Animal* animal = getSaddleAnimal();
    if (!animal)
        return false;
    addTaskSetHint("@hint_stable_transport@");
    addTaskWalkToLiveObject("skip", animal, false);
    addTaskBindDonkey(animal, false);
    addTaskPlayAnimation("stay", true);
    addTaskResetHint();
    return true;
}

bool Human::planTransferResourceOut(bool nearOnly) {
    GameMap* map = GameMap::getInstance();
    const std::shared_ptr<ResourceOut> pile = map->getHolderTransportStorage(getUID());
    if (!pile)
        return false;
    if (nearOnly) {
        const D3DXVECTOR2 from = getPos();
        const D3DXVECTOR2 to = pile->getPos();
        if (std::hypot(to.x - from.x, to.y - from.y) >= 5.0f)
            return false;
    }
    if (transferResourceOut(pile.get()))
        return true;
    map->unreserveHolderTransportStorage(getUID());
    map->addResourceOutToFreeQueue(pile);
    return false;
}

bool Human::planFight() {
    GameMap* map = GameMap::getInstance();
    if (map->getStrangers().empty() || getAge() < getAdultAgeOfKind() || getWorkRole() != "hunter")
        return false;
    LiveObject* enemy = map->findEnemyStranger(this, getPos(), 25.0f);
    if (!enemy) {
        const Building* work = getWorkHouse();
        if (!work)
            return false;
        const float radius = work->getConfig() ? work->getConfig()->actionRadius : 0.0f;
        enemy = map->findEnemyStranger(this, work->getPos(), radius);
        if (!enemy)
            return false;
    }
    if (!enemy->reserve())
        return false;
    addTaskSetHint("@hint_fight@");
    addTaskWalkToLiveObject("forward", enemy, true);
    addTaskKill(enemy, 1000, nullptr);
    addTaskReserveLiveObject(enemy, false);
    addTaskResetHint();
    return true;
}

bool Human::checkDiseaseOnset() {
    if (getDisease() || isDiseaseImmunity())
        return false;
    const GameConfig* config = GameConfig::getInstance();
    if (needsShare(getHeat(), getHeatMax()) < 0.2f) {
        const DiseaseConfig& disease = config->getDiseaseCfg("pneumonia");
        if (needsRollBelow(disease.diseaseChance + getImmunityDeclining())) {
            setDisease(&disease);
            return false;
        }
    }
    if (needsShare(getSatiety(), getSatietyMax()) < 0.2f) {
        const DiseaseConfig& disease = config->getDiseaseCfg("avitaminosis");
        if (needsRollBelow(disease.diseaseChance + getImmunityDeclining()))
            setDisease(&disease);
    }
    return false;
}

bool Human::planHealInHospital() {
    Building* hospital = getVisitHouse();
    if (!hospital || hospital->getProfession() != "hospital")
        return false;
    const DiseaseConfig* disease = getDisease();
    if (!disease || !needsServes(*hospital)) {
        dropVisitHouse();
        return false;
    }
    const bool enough = hospital->getAvailableCount("herbs") >= disease->medicamentCount;
    addTaskSetHint(enough ? "@hint_heal@" : "@hint_wait_heal@");
    queueVisitPivot(*hospital, true);
    addTaskPlayAnimation("stay", true);
    if (enough) {
        addTaskRemoveResourceFromBuilding(hospital, "herbs", disease->medicamentCount);
        addTaskHeal(disease->healTime);
    } else {
        addTaskWait(5000);
    }
    addTaskResetHint();
    return true;
}

bool Human::planGoToHospital() {
    const DiseaseConfig* disease = getDisease();
    if (getAge() < getTeenAgeOfKind() || !disease || !disease->heavy)
        return false;
    const D3DXVECTOR2 at = getPos();
    Building* hospital = nullptr;
    for (const std::shared_ptr<Building>& candidate :
         needsByProfession("hospital", at, needsParam("findSocialBuildingsRadius"), at))
        if (needsServes(*candidate) && candidate->getVisitorCount() < candidate->getMaxVisitors() &&
            candidate->canReach(this)) {
            hospital = candidate.get();
            break;
        }
    // A hospital that refuses the visitor is no place to wait in.
    if (!hospital || !setVisitHouse(hospital))
        return false;
    addTaskSetHint("@hint_heal@");
    queueVisitPivot(*hospital, false);
    addTaskPlayAnimation("stay", true);
    addTaskResetHint();
    return true;
}

bool Human::planFastHeal() {
    const DiseaseConfig* disease = getDisease();
    if (getAge() < getTeenAgeOfKind() || !disease || disease->heavy)
        return false;
    const uint32_t count = disease->medicamentCount;
    GameMap* map = GameMap::getInstance();
    const D3DXVECTOR2 at = getPos();
    Building* source = map->getNearestBarnWithRes(this, at, needsParam("findResourcesRadius"), "herbs", false);
    if (source && source->getAvailableCount("herbs") < count)
        source = nullptr;
    if (!source)
        for (const std::shared_ptr<Building>& candidate :
             needsByProfession("hospital", at, needsParam("findSocialBuildingsRadius"), at))
            if (candidate->isWorking() && !candidate->isPaused() && candidate->getAvailableCount("herbs") >= count) {
                source = candidate.get();
                break;
            }
    if (!source)
        return false;
    addTaskSetHint("@hint_fast_heal@");
    queueGoToBuildingIfOutside(*this, *source);
    addTaskPlayAnimation("stay", true);
    addTaskRemoveResourceFromBuilding(source, "herbs", count);
    addTaskHeal(0);
    addTaskResetHint();
    return true;
}

Building* Human::findBarnWithResource(const std::string& name, const BarnsList& barns, unsigned int count) const {
    const GameInfo& info = Game::instance().getGameInfo();
    if (info.isResourceBlocked(name) || info.getResourceStored(name) == 0)
        return nullptr;
    for (unsigned int i = 0; i < count; ++i) {
        Building* barn = barns.getBarn(i);
        if (!barn || !barn->isWorking())
            continue;
        const unsigned stored = barn->getResourceCount(name);
        if (stored != 0 && static_cast<int64_t>(stored) + barn->getPickReservation(name) > 0)
            return barn;
    }
    return nullptr;
}

bool Human::planGetEquipment(bool tool) {
    const std::string none = tool ? "default_tool" : "default_dress";
    Building* house = getHouse();
    if (!house || getAge() < getAdultAgeOfKind() || (tool ? getToolType() : getDressType()) != none)
        return false;
    const BarnsList* barns = GameMap::getInstance()->getBarnsList(house->getUID());
    if (!barns || barns->getBarnsCount() == 0)
        return false;
    const GameConfig* config = GameConfig::getInstance();
    Building* barn = nullptr;
    std::string kind;
    for (const EquipmentEntry& entry : tool ? config->tools : config->dresses) {
        if (entry.name == none)
            continue;
        barn = findBarnWithResource(entry.name, *barns, barns->getBarnsCount());
        if (barn) {
            kind = entry.name;
            break;
        }
    }
    if (!barn || static_cast<int64_t>(barn->getResourceCount(kind)) + barn->getPickReservation(kind) <= 0)
        return false;
    addTaskSetHint(tool ? "@hint_get_tool@" : "@hint_get_dress@");
    queueGoToBuildingIfOutside(*this, *barn);
    addTaskPlayAnimation("stay", true);
    addTaskRemoveResourceFromBuilding(barn, kind, 1);
    addTaskWait(1000);
    addTaskEquip(kind);
    addTaskResetHint();
    return true;
}

bool Human::planGetTool() {
    return planGetEquipment(true);
}

bool Human::planGetDress() {
    return planGetEquipment(false);
}

bool Human::planRelax() {
    if (getAge() < getAdultAgeOfKind() || getHappiness() >= static_cast<int32_t>(getHappinessMax()))
        return false;
    Building* place =
        GameMap::getInstance()->getRelaxationBuilding(this, getPos(), needsParam("findResourcesRadius"));
    if (!place)
        return false;
    const BuildingConfig* config = place->getConfig();
    addTaskSetHint("@hint_relax@");
    addTaskApplyVisitor(place, true);
    if (getInsideBuilding() != place)
        queueGoToBuilding(*this, *place);
    addTaskPlayAnimation("stay", true);
    if (config && !config->relaxationResource.empty())
        addTaskRemoveResourceFromBuilding(place, config->relaxationResource, 1);
    addTaskWait(5000);
    if (config)
        addTaskBuff(config->relaxationBuff);
    addTaskApplyVisitor(place, false);
    addTaskResetHint();
    return true;
}

bool Human::planStudy() {
    Building* visited = getVisitHouse();
    if (visited && visited->getProfession() != "school")
        return false;
    const uint32_t age = getAge();
    if (!config_ || !getWorkRole().empty() || getStudyTime() >= config_->educationTime ||
        age < config_->educationAgeStart || age > config_->educationAgeEnd) {
        if (visited)
            dropVisitHouse();
        return false;
    }
    const Building* house = getHouse();
    const D3DXVECTOR2 at = getPos();
    Building* school = nullptr;
    for (const std::shared_ptr<Building>& candidate :
         needsByProfession("school", house ? house->getPos() : at, needsParam("findSocialBuildingsRadius"), at))
        if (needsServes(*candidate) && candidate->canReach(this) &&
            (candidate->getVisitorCount() < candidate->getMaxVisitors() || candidate.get() == visited)) {
            school = candidate.get();
            break;
        }
    if (!school)
        return false;
    addTaskSetHint("@hint_study@");
    addTaskApplyVisitor(school, true);
    queueVisitPivot(*school, true);
    addTaskPlayAnimation("stay", true);
    addTaskWait(8000);
    addTaskStudy(8000);
    addTaskResetHint();
    return true;
}

} // namespace QNL
