// What the citizen's script decides for it: carrying piles, mining, repairing, fighting fires,
// its tool; and the first-person actions of the citizen the player controls.
#include "game/citizens/Human.h"

#include "game/buildings/Building.h"
#include "game/config/BuildingConfig.h"
#include "game/config/BuildingType.h"
#include "game/config/GameConfig.h"
#include "game/config/ResourceConfig.h"
#include "game/config/ResourceSourceConfig.h"
#include "game/input/CameraBase.h"
#include "game/input/CameraManager.h"
#include "game/map/GameMap.h"
#include "game/script/LuaGlobalFuncs.h"
#include "game/terrain/ResourceGridBase.h"
#include "game/world/Animal.h"
#include "game/world/Game.h"
#include "game/world/GameResource.h"
#include "game/world/GameResourcesGrid.h"
#include "game/world/ResourceOut.h"
#include "game/world/ResourceRadiusCollector.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>

namespace QNL {

bool Human::transferResourceOut(ResourceStorage* pile) {
    return luaCall("transferResourceOut", pile).toBool(false);
}

bool Human::mineSource(GameResourceSource* source) {
    return luaCall("mineSource", source).toBool(false);
}

bool Human::repair(Building* building) {
    return luaCall("repair", building).toBool(false);
}

bool Human::fireFight(Building* building) {
    return luaCall("fireFight", building).toBool(false);
}

void Human::getCertainTool(const std::string& tool) {
    std::string name;
    {
        const LuaStackValue answer = luaCall("getCertainTool", tool);
        lua_State* L = answer.state();
        if (L && lua_gettop(L) > 0 && lua_type(L, -1) == LUA_TSTRING)
            name = lua_tostring(L, -1);
    }
    if (!name.empty())
        attachTool(name);
}

bool Human::playerMineSource(GameResourceSource* source) {
    return luaCall("playerMineSource", source).toBool(false);
}

void Human::playerTakeResource(uint32_t pileUid, const std::string& resource, uint32_t count, bool flag) {
    luaCall("playerTakeResource", static_cast<unsigned>(pileUid), resource, static_cast<unsigned>(count),
            flag);
}

void Human::playerPickSource(GameResourceSource* source) {
    luaCall("playerPickSource", source);
}

void Human::playerDropResource() {
    luaCall("playerDropResource");
}

bool Human::playerRepairBuilding(Building* building, bool probe) {
    return luaCall("playerRepair", building, probe).toBool(false);
}

bool Human::playerBuild(Building* building, bool probe) {
    return luaCall("playerBuild", building, probe).toBool(false);
}

void Human::playerKillAnimal(Animal* animal) {
    luaCall("playerKillAnimal", animal);
}

bool Human::playerExtinguishBuilding(Building* building, bool probe) {
    return luaCall("playerFireFight", building, probe).toBool(false);
}

std::string Human::getActionHelpText(int action) {
    static const char* const texts[] = {
        "",
        "@actHelp_kill_animal@",
        "@actHelp_take_res@",
        "@actHelp_mine_res@",
        "@actHelp_pick_res@",
        "@actHelp_build@",
        "@actHelp_extinguish_bld@",
        "@actHelp_repair_bld@",
        "@actHelp_drop_res@",
        "@actHelp_bld_task@",
    };
    if (action < 1 || action >= static_cast<int>(sizeof texts / sizeof texts[0]))
        return std::string();
    return texts[action];
}

namespace {

constexpr float fpAnimalReachSq = 6.25f;
constexpr float fpAnimalViewLimit = 0.9f;
constexpr float fpViewLimit = 0.85f;
constexpr float fpSearchHalfSize = 4.0f;
constexpr uint32_t fpMineableMask = 0x47;
constexpr uint32_t fpPickableMask = 0x28;

// What the first-person use sees from the camera.
struct FirstPersonView {
    D3DXVECTOR3 eye;
    D3DXVECTOR3 direction;

    // The direction to the target against the view direction.
    bool sees(const D3DXVECTOR3& target, float limit) const {
        D3DXVECTOR3 to = target - eye;
        const float length = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
        if (length <= 0.0f)
            return false;
        to /= length;
        return to.x * direction.x + to.y * direction.y + to.z * direction.z > limit;
    }
};

float fpSquaredDistance(const D3DXVECTOR2& a, const D3DXVECTOR2& b) {
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// Weight the citizen can still carry.
uint32_t fpFreeCapacity(const Human& citizen) {
    const uint32_t capacity = citizen.getCarryingCapacity();
    const int weight = citizen.getResourcesWeight();
    if (weight <= 0)
        return capacity;
    return static_cast<uint32_t>(weight) >= capacity ? 0u : capacity - static_cast<uint32_t>(weight);
}

// Units of the resource that fit into the free capacity; a weightless resource always fits.
uint32_t fpUnitsThatFit(const Human& citizen, const std::string& resource, uint32_t wanted) {
    const uint32_t weight = GameConfig::getInstance()->getResourceCfg(resource).getWeight();
    if (weight == 0)
        return wanted;
    return std::min(wanted, fpFreeCapacity(citizen) / weight);
}

// A pile the citizen reserved for a transport job goes back to the map's free piles, and the
// queued take from it fails; a pile other than keep.
void fpReleaseHeldPile(Human& citizen, ObjectUID keep) {
    GameMap* map = GameMap::getInstance();
    const std::shared_ptr<ResourceOut> held = map->getHolderTransportStorage(citizen.getUID());
    if (!held || held->getUID() == keep)
        return;
    citizen.hasTaskWithTarget(held->getUID());
    map->unreserveHolderTransportStorage(citizen.getUID());
    map->addResourceOutToFreeQueue(held);
}

// The sources of the grid of the mask around the citizen within its reach and in view.
GameResourceSource* fpFindSource(const Human& citizen, const FirstPersonView& view,
                                 const ResourceGridBase* grid, uint32_t mask, float lift,
                                 const D3DXVECTOR2& at,
                                 const std::function<bool(GameResourceSource&)>& usable) {
    if (!grid)
        return nullptr;
    ResourceRadiusCollector near;
    near.x = at.x;
    near.y = at.y;
    near.radius = fpSearchHalfSize;
    near.classMask = mask;
    GameResourcesGrid::visitInRadius(*grid, near);
    for (GameResourceSource* source : near.result) {
        const float collision = source->getCfg() ? source->getCfg()->collisionRadius : 0.0f;
        const float reach = citizen.getRadius() + collision + 0.8f;
        if (fpSquaredDistance(source->getPos(), at) > reach * reach)
            continue;
        const D3DXVECTOR3 target = source->getPos3D() + D3DXVECTOR3(0.0f, lift, 0.0f);
        if (view.sees(target, fpViewLimit) && usable(*source))
            return source;
    }
    return nullptr;
}

bool fpInFootprint(const BuildingArea& area, const D3DXVECTOR2& p) {
    return area.inBounds(p) && area.containPoint(p);
}

bool fpContains(const Building& building, const D3DXVECTOR2& p) {
    if (building.getState() == BUILDING_TERRAMORPHING) {
        const BuildingArea grown =
            BuildingArea::oriented(building.getPos(), static_cast<float>(building.getWidthDefault() + 2),
                                   static_cast<float>(building.getLengthDefault() + 2), building.getAngle());
        return fpInFootprint(grown, p);
    }
    return fpInFootprint(building.area, p);
}

bool fpUnderWork(unsigned state) {
    return state == BUILDING_PLACED || state == BUILDING_TERRAMORPHING || state == BUILDING_CONSTRUCTION ||
           state == BUILDING_DEMOLITION;
}

} // namespace

int Human::useFirstPerson(bool probe, Building*& slot) {
    Game& game = Game::instance();
    if (game.gameMode != static_cast<int32_t>(GAME_MODE_CITIZEN))
        return 0;
    Human* citizen = game.getWorkerControlled();
    if (!citizen || citizen->haveTasks() || citizen->getSaddleAnimal())
        return 0;
    const CameraBase* camera = game.getCameraManager().getCamera();
    if (!camera)
        return 0;
    FirstPersonView view;
    view.eye = camera->getLookFrom();
    view.direction = camera->getLookTo() - view.eye;
    const float length = std::sqrt(view.direction.x * view.direction.x + view.direction.y * view.direction.y +
                                   view.direction.z * view.direction.z);
    if (length <= 0.0f)
        return 0;
    view.direction /= length;

    GameMap* map = GameMap::getInstance();
    const D3DXVECTOR2 p = citizen->getPos();
    const bool free = citizen->isStorageEmpty();
    const std::string carried = free ? std::string() : citizen->getFirstResource();

    if (free) {
        for (const ObjectList<Animal>* animals : {&map->getDomesticAnimals(), &map->getWildAnimals()}) {
            for (const std::shared_ptr<Animal>& animal : *animals) {
                if (fpSquaredDistance(animal->getPos(), p) > fpAnimalReachSq)
                    continue;
                const D3DXVECTOR3 target =
                    animal->getPos3D() + D3DXVECTOR3(0.0f, 0.5f * animal->getRadius(), 0.0f);
                if (!view.sees(target, fpAnimalViewLimit) || animal->isDieingTask())
                    continue;
                if (!probe)
                    citizen->playerKillAnimal(animal.get());
                return 1;
            }
        }
    }

    const float pileReach = citizen->getRadius() + 0.45f + 0.5f;
    for (const std::shared_ptr<ResourceOut>& pile : map->getResourceOuts()) {
        const D3DXVECTOR2 at = pile->getPos();
        if (at.x < p.x - fpSearchHalfSize || at.x >= p.x + fpSearchHalfSize ||
            at.y < p.y - fpSearchHalfSize || at.y >= p.y + fpSearchHalfSize)
            continue;
        if (fpSquaredDistance(at, p) > pileReach * pileReach)
            continue;
        if (!view.sees(pile->getGroundPos() + D3DXVECTOR3(0.0f, 0.1f, 0.0f), fpViewLimit))
            continue;
        for (const auto& entry : pile->getResources()) {
            if (entry.second == 0 || (!free && entry.first != carried))
                continue;
            const uint32_t units = fpUnitsThatFit(*citizen, entry.first, entry.second);
            if (units == 0)
                continue;
            if (!probe) {
                fpReleaseHeldPile(*citizen, pile->getUID());
                citizen->playerTakeResource(pile->getUID(), entry.first, units, false);
            }
            return 2;
        }
    }

    if (free) {
        GameResourceSource* source = fpFindSource(*citizen, view, map->bigResourceGrid.get(), fpMineableMask,
                                                  0.2f, p, [](GameResourceSource&) { return true; });
        if (source) {
            if (!probe) {
                citizen->playerMineSource(source);
                fpReleaseHeldPile(*citizen, 0);
            }
            return 3;
        }
    }

    GameResourceSource* pickable =
        fpFindSource(*citizen, view, map->smallResourceGrid.get(), fpPickableMask, 0.1f, p,
                     [&](GameResourceSource& source) {
                         if (free)
                             return true;
                         const ResourceConfig* out = source.getOutCfg();
                         if (!out || out->getName() != carried)
                             return false;
                         const uint32_t amount = source.getResourceCount();
                         return fpUnitsThatFit(*citizen, carried, amount) >= amount;
                     });
    if (pickable) {
        if (!probe) {
            citizen->playerPickSource(pickable);
            fpReleaseHeldPile(*citizen, 0);
        }
        return 4;
    }

    bool buildingHit = false;
    for (const std::shared_ptr<Building>& building : map->getBuildings()) {
        if (!fpContains(*building, p))
            continue;
        buildingHit = true;
        const unsigned state = building->getState();
        if (fpUnderWork(state)) {
            if (free && ((state == BUILDING_DEMOLITION && !building->isStorageEmpty()) ||
                         (state == BUILDING_CONSTRUCTION && !building->hasFlag(COMPLETE))))
                slot = building.get();
            if (citizen->playerBuild(building.get(), probe))
                return 5;
        } else if (building->getConfig() && state == BUILDING_BUILT) {
            if (building->hasFlag(BURNING)) {
                if (citizen->playerExtinguishBuilding(building.get(), probe))
                    return 6;
            } else if (building->getDurability() != building->getDurabilityMax()) {
                if (citizen->playerRepairBuilding(building.get(), probe))
                    return 7;
            } else {
                const int32_t type = building->getType();
                if (free &&
                    ((type == BuildingType::Storage && building->getStorageClass() != storageClassWater) ||
                     type == BuildingType::House || building->getConfig()->isWorkBuilding()))
                    slot = building.get();
                if (building->callUpdatePlayer(citizen, probe))
                    return 9;
            }
        }
        break;
    }

    for (const std::shared_ptr<Building>& road : map->getRoads()) {
        if (!fpContains(*road, p))
            continue;
        return fpUnderWork(road->getState()) && citizen->playerBuild(road.get(), probe) ? 5 : 0;
    }

    if (buildingHit || free)
        return 0;
    if (!probe) {
        fpReleaseHeldPile(*citizen, 0);
        citizen->playerDropResource();
        playSound2D("sounds/item_drop.ogg");
    }
    return 8;
}

} // namespace QNL
