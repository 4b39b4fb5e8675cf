#include "game/citizens/TaskMineResource.h"

#include "game/buildings/Building.h"
#include "game/citizens/Human.h"
#include "game/citizens/TaskRenumberedUid.h"
#include "game/config/ResourceConfig.h"
#include "game/config/ResourceSourceConfig.h"
#include "game/frame/EventSystem.h"
#include "game/map/GameMap.h"
#include "game/terrain/ResourceGridBase.h"
#include "game/world/BaseObject.h"
#include "game/world/GameResource.h"
#include "game/world/LiveObject.h"
#include "game/world/ResourceOut.h"

#include <engine/core/Guarded.h>

#include <cstdlib>
#include <engine/core/RandomStream.h>

namespace QNL {

static_assert(sizeof(TaskMineResource) <= AiTaskPool::cellSize, "a task must fit a cell of the task pool");

namespace {

constexpr int eventMiningStarted = 26;
constexpr int eventSourceMined = 24;

// The work of one unit of the source's output resource.
uint32_t mineWorkOf(const GameResourceSource& source) {
    return source.getOutCfg()->mineWork;
}

// The forester's work building counts the yield in its statistics; its stock stays as it was.
void recordForesterStatistics(const ResourceList& resources, LiveObject& owner) {
    Human* citizen = dynamic_cast<Human*>(&owner);
    if (owner.isAnimal() || !citizen || citizen->getWorkRole() != "forester")
        return;
    Building* work = citizen->getWorkHouse();
    if (!work || !work->isBuilt())
        return;
    for (const auto& entry : resources) {
        const unsigned before = work->getResourceCount(entry.first);
        work->setResourceCount(entry.first, before + entry.second);
        work->setResourceCount(entry.first, before);
    }
}

// The first construction site (buildings, then roads) whose footprint holds the point takes
// the whole list; true when there was one, whether or not it accepted.
bool depositIntoSite(const ResourceList& resources, const D3DXVECTOR2& position) {
    GameMap* map = GameMap::getInstance();
    for (const auto* list : {&map->getBuildings(), &map->getRoads()}) {
        for (const std::shared_ptr<Building>& building : *list) {
            if (!building || !building->isBuildNow() || !building->area.inBounds(position) ||
                !building->area.containPoint(position))
                continue;
            building->deposit(resources);
            return true;
        }
    }
    return false;
}

// One pile per resource, each under the source's id; the citizen reserves the first.
void leavePiles(const ResourceList& resources, const D3DXVECTOR2& position, ObjectUID sourceUid,
                ObjectUID buildingUid, ObjectUID ownerUid) {
    GameMap* map = GameMap::getInstance();
    bool first = true;
    for (const auto& entry : resources) {
        if (entry.second == 0)
            continue;
        std::shared_ptr<ResourceOut> pile = ResourceOut::create(position, {{entry.first, entry.second}}, sourceUid);
        pile->holderUID = buildingUid;
        map->queueResourceOut(pile, first ? ownerUid : 0);
        first = false;
    }
}

} // namespace

GameResourceSource* findBigResourceSource(ObjectUID uid) {
    GameMap* map = GameMap::getInstance();
    return map->bigResourceGrid ? map->bigResourceGrid->getResourceByUID(uid) : nullptr;
}

GameResourceSource* findSmallResourceSource(ObjectUID uid) {
    GameMap* map = GameMap::getInstance();
    return map->smallResourceGrid ? map->smallResourceGrid->getResourceByUID(uid) : nullptr;
}

TaskMineResource::TaskMineResource(LiveObject* owner, ObjectUID sourceUid_, ObjectUID buildingUid_)
    : AiTask(owner, std::string()), sourceUid(sourceUid_), buildingUid(buildingUid_) {
    GameResourceSource* source = findBigResourceSource(sourceUid);
    if (!source) {
        finished = true;
        return;
    }
    time = mineWorkOf(*source);
    // A source that is worked already is worked all the same.
    GameMap::getInstance()->beginResourceRemove(sourceUid);
}

TaskMineResource::~TaskMineResource() {
    if (GameMap::hasInstance())
        GameMap::getInstance()->endResourceRemove(sourceUid, mined);
}

std::string TaskMineResource::getDescription() const {
    return getTypeName() + " (" + std::to_string(sourceUid) + ")";
}

const char* TaskMineResource::toolCategory(uint32_t resourceClass) {
    switch (resourceClass) {
    case RES_CLASS_LOGS:
        return "axe";
    case RES_CLASS_STONE:
    case RES_CLASS_ORE:
        return "pickaxe";
    case RES_CLASS_HAY:
        return "scythe";
    default:
        return nullptr;
    }
}

bool TaskMineResource::needsCare() const {
    const Human* citizen = dynamic_cast<const Human*>(owner);
    return citizen && (citizen->isHungry() || citizen->isFrozen());
}

float TaskMineResource::randomAngle() {
    return static_cast<float>(randomNumber() & 255) * 0.02454369260617026f;
}

void TaskMineResource::startUp(GameResourceSource& source) {
    if (Human* citizen = dynamic_cast<Human*>(owner))
        if (const char* category = toolCategory(source.getResourceClass()))
            citizen->attachCertainTool(category);
    setSound(source.getCfg()->soundMine);
    addEventUID(eventMiningStarted, source.getCfg()->getName(), owner->getUID());
}

void TaskMineResource::doTask(uint64_t ms) {
    guardedStep(QNL_HERE, "TaskMineResource.doTask", [&] {
        // Until a step with time has passed, every step starts the work again.
        if (totalTime == 0) {
            GameResourceSource* source = findBigResourceSource(sourceUid);
            if (!source) {
                finished = true;
                return;
            }
            startUp(*source);
        }
        if (mined) {
            finished = true;
            return;
        }
        const uint32_t work = owner->getWork(static_cast<uint32_t>(ms));
        if (time > work) {
            time -= work;
            return;
        }
        // The unit is done; work beyond it is dropped.
        GameResourceSource* source = findBigResourceSource(sourceUid);
        if (!source) {
            fail();
            return;
        }
        mined = mine(*source, buildingUid, *owner);
        time = mined ? 0 : mineWorkOf(*source);
        // A source outlasts a meal: a hungry or freezing citizen stops after the unit to see to
        // its needs, and the source goes back for the next worker.
        if (!mined && needsCare())
            finished = true;
    });
}

bool TaskMineResource::mine(GameResourceSource& source, ObjectUID buildingUid, LiveObject& owner) {
    bool usedUp = false;
    guardedStep(QNL_HERE, "mine", [&] {
        source.mine();
        if (!source.isMined())
            return;
        usedUp = true;
        const uint32_t yield = source.getResourceCount();
        if (yield != 0) {
            ResourceList resources;
            resources[source.getOutCfg()->getName()] = yield;
            const ResourceConfig* additional = source.getAdditionOutCfg();
            const uint32_t additionalCount = source.getAdditionResourceCount();
            if (additional && additionalCount != 0)
                resources[additional->getName()] += additionalCount;
            const D3DXVECTOR2 position = source.getPos();
            guardedStep(QNL_HERE, "mine(stat)", [&] { recordForesterStatistics(resources, owner); });
            bool deposited = false;
            guardedStep(QNL_HERE, "mine(check bld area)", [&] { deposited = depositIntoSite(resources, position); });
            if (!deposited)
                guardedStep(QNL_HERE, "mine(res out)", [&] {
                    leavePiles(resources, position, source.getUID(), buildingUid, owner.getUID());
                });
        }
        guardedStep(QNL_HERE, "mine(end)", [&] {
            addEventUID(eventSourceMined, source.getCfg()->getName(), source.getUID());
            GameMap::getInstance()->removeResourceInstance(&source, false, true, randomAngle());
        });
    });
    return usedUp;
}

void TaskMineResource::save(pugi::xml_node& node) const {
    AiTask::save(node);
    node.append_attribute("u").set_value(sourceUid);
    if (buildingUid != 0)
        node.append_attribute("b").set_value(buildingUid);
    node.append_attribute("mined").set_value(mined ? "true" : "false");
    node.append_attribute("time").set_value(time);
}

void TaskMineResource::load(const pugi::xml_node& node) {
    AiTask::load(node);
    mined = node.attribute("mined").as_bool(false);
    time = node.attribute("time").as_uint(0);
}

void TaskMineResource::followRenumberedUids(const RenumberedObjects& renumbered) {
    buildingUid = followRenumberedTaskUid(*this, "b", buildingUid, TaskTargetKind::Building, renumbered);
}

} // namespace QNL
