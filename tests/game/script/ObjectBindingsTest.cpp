// Scripts reach every member of the building, living-object and map classes on a small live
// world, and the answers match the native calls.
#include "tests/game/world/LiveWorldTestSupport.h"
#include "tests/support/LogMessages.h"

#include <game/config/CraftConfig.h>
#include <game/map/HouseDataCache.h>
#include <game/script/CheckedCalls.h>
#include <game/world/GameStatistics.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <utility>
#include <sstream>
#include <set>

#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <tolua++.h>

using namespace QNL;
using namespace QNL::livetest;

namespace objectbindingstest {

// The members each class registers itself (not through a base).
const char* const buildingMembers =
    "updateModel getLuafuncNames refreshAllResStatistic refreshResStatistic setStatistic getType logUI createAnimal "
    "haveTerramorhingWork isTerramorhingZone isTerramorhingBuilding getTerrainDelta getTerrainHeight0 getState "
    "getHappiness getResourcesToUpgrade getResourcesToBuilding getInsideCount getFreeWorkerPivot getPivot addPivot "
    "removePivot getStorageClass getProfession getName getConceivingBabyChance getDescription getUpgradeDescription "
    "getFoundationArea getObstableCount isTargetForEnemies getAngle playSound getPos3D getDurability getBuildTime "
    "setBuildTime getWidthDefault getLengthDefault getGlobalMaxWorkerCount getUpgradeTimeMax getBuildTimeMax "
    "getDurabilityMax setEventNotifications getBuildingCenter getBuildingHeight getResourceStored getResourceFree "
    "clearStorage retrieveResource depositResource canDepositResource getPutReservation getPickReservation "
    "setResourceCount setStorageCapacity getCapacity getFreeSpace isStorageEmpty getCapacityDefault setPause isPaused "
    "getLivingCount build damage repair isDamaged instantlyBuild startDestroy StartUpgrade isFlammable startFire "
    "planeBuilderPrepareBuild getDoorPosition needEnter enter exit addVisitor removeVisitor getVisitorCount "
    "getMaxVisitors getVisitor addWorker removeWorker getWorker getWorkerCount getMaxWorkerCount setMaxWorkerCount "
    "addAnimal removeAnimal getAnimalCount getMaxAnimalCount getAnimal setWorkMode getWorkMode setWorkStatus "
    "resetWorkStatus getWorkStatus canExtractResource extractResource addCraftRecipes getCraftRecipes extinguisFire "
    "getExtinguishWater setExtinguishWater enableSmoke enableFire showIcon hideIcon setVisibleIcon isIconVisible "
    "setIconTooltip updateBaseIcons getWorkTimeScale getActionRadius Building__getPivots isBuildNow isWorking "
    "haveDoor getIntegrity setIntegrity getBuildPercent setBuildPercent enoughResourcesToCraft "
    "missingResourcesToCraft unwantedResourcesToCraft needResources needResourcesToBuild clearResourcesLimits "
    "getResourceLimit setResourceLimit loadPrefab addBrush removeBrush setBrushTransform cleanupBrushes addLight "
    "setLightTransform removeLight cleanupLights removeAdditionCollision addAdditionCollision getModelOffsetDefault "
    "getMatrix haveBuff addBuff canReach randReset rand addGenerator createResourceBuildArea createResourceArea "
    "getArea getCleaningArea getCellSize getCellsPerBuilder getCellsPerWorker getCellCount getWidthCells "
    "getLengthCells getAnimalCfg setAnimalCfg addTransportWay removeTransportWay getTransportWayCount "
    "getTransportWay getTransportWayByUID getExpeditionEndText getExpeditionTime horizontalBeds getCellByPos "
    "instantlyHarvest getCurResourceCount getMaxResourceCount getGrowShare GetPlantCellCount GetPlantCell "
    "setPlantType getPlantType setHarvestCount getHarvestCount getWater setWater getWaterMax isNormalHumidity "
    "getHumidity getPlantCfg getActualCellIndex getActualCellCount getPlantWorkStatus setFunctionActive "
    "useRealTimeAnimation addCollisionTriangle addCollisionQuad clearCollisions onTransform setUpdateEmitterFlag "
    "getOBB doEvent digOut setModelDirty";

const char* const liveObjectMembers =
    "getName setName getRadius getSphereRadius getSphereCenter getAnimationDie getWork getHappiness "
    "getHappinessMax getHappinessScale getType initDieStatus isUserControl isMale setSkeleton initSkeleton "
    "getSkeletonName changePrefab getChildbearingTimer setChildbearingTimer updateChildbearingTimer isChildbearing "
    "getChildbearingChance setChildbearingChance getAge setAge getDeadAge setVisible isVisible haveBuff addBuff "
    "getSatiety setSatiety getSatietyMax getSatietyCoefficient isHungry eat getWaterSatiety setWaterSatiety "
    "isThirst getWaterSatietyMax getHeat setHeat isFrozen getHeatNormal getHeatMax getHealth setHealth "
    "getHealthMax damage isDiseased getDisease setDisease isDiseaseImmunity setHouse getHouse dropHouse resetHouse "
    "isAnimationFinish playAnim playAnimOnce playSound getCarryingCapacity getResourceInStorage isStorageEmpty "
    "getResourcesWeight getResourceCount retrieve canDeposit deposit clearStorage setResourceCount "
    "retrieveResource depositResource canDepositResource exitBuilding isInsideBuilding isInside getInsideBuilding "
    "setDir getDir rotateTo getHeight getPos getPos3D getMeshPos teleportTo getSpeedWalk getVelocity canWalk "
    "findRandomWalkPos haveImportantTask isDieingTask getTasksCount haveTasks clearAllTasks getSurvivalMode "
    "setSurvivalMode setTextHint getTextHint resetTextHint isReserved unreserve reserve addScriptTask "
    "addTaskSetHint addTaskResetHint addTaskWalkToLiveObject addTaskBindDonkey addTaskKill addTaskHeal "
    "addTaskStudy addTaskEat addTaskEquip addTaskBuff addTaskFollow addTaskWait addTaskStand addTaskWork "
    "addTaskRotate addTaskWalkTo addTaskPlayAnimation addTaskPlayAnimationOnce addTaskExit addTaskEnter addTaskDie "
    "addTaskRemoveResourceFromBuilding addTaskAddResourceToBuilding addTaskReservePlantCell "
    "addTaskReserveLiveObject addTaskBuildResourceReservation addTaskCreateResource addTaskCallEvent addTaskRepair "
    "addTaskConstruct addTaskDepositInventory addTaskRetrieveFromStorage addTaskHeating addTaskMineResource "
    "addTaskPickResource removeAllModels removeModel attachModel getModelsCount randReset rand addBrush attachBrush "
    "removeBrush haveBrushes getBrushesCount getBrush cleanupBrushes getSkeleton";

const char* const mapMembers =
    "changeProfession haveStrangers addNewResource spawnHuman spawnAnimal createLiveObjectOnUpdate getWorker "
    "getLiveObject getHuman getAnimal getBuilding createBuilding unreserveHolderTransportStorage "
    "getHolderTransportStorage refreshProfessionalCounts getProfessionalCount getUnemployedCount "
    "removeBuildingOnUpdate setLuaListeners getLiveObjectByUID getStorageByUID findFreeStable createLootInBuilding "
    "createLoot chooseResourceToCreate findNearestDangerEnemy findEnemyStranger findMostDangerEnemy clearPlace "
    "deleteSmallResources deleteBigResources findNearestResource createResourceOut addResourceOutToFreeQueue "
    "addConstructedBuilding addConstructedBuildingWithAngleNum addBuilding addSizebleBuilding addTerramorphingArea "
    "findWorkers findAnimals findBuildingsWithWorkState findBuildingsWithProfession findBuildingsWithType "
    "getBarnsList findWorkBuildings findFood getNearestBuilding getNearestWorkingBuilding getNearestTargetBuilding "
    "getNearestBarnToDeposit getNearestBarnWithRes getRelaxationBuilding findResourceSources canBuild "
    "relocateChild findBuildings addVisualUpdateBuilding addExpedition getHouseDataCache getAnimals getWorkers "
    "getBuildings randReset randSeed rand fishing loadPrefab removeBrush setBrushTransform deleteRoad findRoad "
    "addLight attachLight removeLight getSunDir setSunDir getCellType isNearWater getRandomPosInRadius "
    "findFarWayPoint sketchRoad createRoad getTerrainHeight getTerrainHeight0 setTerrainHeight addSharedPivot "
    "removeSharedPivot getPivotsInRadius findNavmeshRandomPoint getOreAmount getStoneAmount getClayAmount "
    "getStartPoint lockPivotsMutex unlockPivotsMutex isLandscapeAvailable createUserMap getUserMap setCellType "
    "refreshCellPassability getCellPassability checkLandscapePassability isTechnologyLearned setTechnologyLearned "
    "updateTechnologiesBonuses getTechnologiesBonus hitTest isConsumptionHeatMapEnabled regConsumptionHeatMap "
    "refreshStatisticHeatMap";

const char* const animalMembers =
    "getLuafuncNames getName getRadius getSphereRadius getSphereCenter getAnimationDie getSatietyMax isHungry "
    "getWaterSatietyMax isThirst setHouse dropHouse getAnimations getCfg setWorkerOwn getWorkerOwn "
    "updateChildbearingTimer";

// Lua's text of a value: numbers as "%.14g", booleans as words.
std::string show(bool on) { return on ? "true" : "false"; }
std::string show(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.14g", value);
    return text;
}
std::string show(float value) { return show(static_cast<double>(value)); }
std::string show(int32_t value) { return show(static_cast<double>(value)); }
std::string show(uint32_t value) { return show(static_cast<double>(value)); }
std::string show(uint8_t value) { return show(static_cast<double>(value)); }
std::string show(const std::string& text) { return text; }
std::string show(const D3DXVECTOR2& v) { return show(v.x) + "," + show(v.y); }
std::string show(const D3DXVECTOR3& v) { return show(v.x) + "," + show(v.y) + "," + show(v.z); }
std::string show(const ResourceList& list) {
    std::string text;
    for (const auto& [name, count] : list)
        text += name + "=" + show(count) + ";";
    return text;
}

// The Lua side of show: vectors by components, tables as sorted "key=value;" lists.
const char* const showScript = R"(
    function show(v)
        local kind = tolua.type(v)
        if kind == 'D3DXVECTOR2' then return show(v.x) .. ',' .. show(v.y) end
        if kind == 'D3DXVECTOR3' then return show(v.x) .. ',' .. show(v.y) .. ',' .. show(v.z) end
        if type(v) == 'table' then
            local keys = {}
            for k in pairs(v) do keys[#keys + 1] = k end
            table.sort(keys)
            local t = ''
            for _, k in ipairs(keys) do t = t .. k .. '=' .. show(v[k]) .. ';' end
            return t
        end
        return tostring(v)
    end
    function showAll(...)
        local t = {}
        for i = 1, select('#', ...) do t[i] = show((select(i, ...))) end
        return table.concat(t, '|')
    end
)";

class ObjectBindingsTest : public LiveWorldTest {
protected:
    ObjectBindingsTest() {
        hall.name = "hall";
        hall.sound = "";
        hall.capacity = 40;
        hall.haveDoor = true;
        hall.modelCenter = D3DXVECTOR2(1.5f, -2.0f);
        runScript(showScript);
    }
    ~ObjectBindingsTest() override {
        runScript("b, a, c, m = nil, nil, nil, nil collectgarbage('collect')");
        releaseWorld();
    }

    GameMap& map() { return *GameMap::getInstance(); }
    void setGlobal(const char* name, void* object, const char* type) { test::setScriptGlobal(name, object, type); }
    // The chunk's results through show, joined by "|"; "error: ..." when it fails.
    std::string eval(const std::string& chunk) { return test::scriptResultText("return showAll(" + chunk + ")"); }

    BuildingConfig hall;
};

// Every member is registered by its own class; none is left to a base or missing.
TEST_F(ObjectBindingsTest, EveryMemberIsRegisteredOnItsOwnClass) {
    const std::pair<const char*, const char*> classes[] = {
        {"Building", buildingMembers}, {"LiveObject", liveObjectMembers}, {"Animal", animalMembers}, {"GameMap", mapMembers}};
    for (const auto& [name, members] : classes) {
        std::istringstream words(members);
        std::string member;
        while (words >> member) {
            SCOPED_TRACE(std::string(name) + "." + member);
            EXPECT_EQ(eval("type(rawget(" + std::string(name) + ", '" + member + "'))"), "function");
        }
    }
    EXPECT_EQ(eval("type(rawget(Building['.get'], '__BuffList__')), type(rawget(LiveObject['.get'], '__BuffList__'))"),
              "function|function");
}

// One table: each script call beside the native call it must answer like.
TEST_F(ObjectBindingsTest, ScriptCallsAnswerAsTheNativeCalls) {
    std::shared_ptr<LiveTestBuilding> house = makeHouse(20.0f, 20.0f, &hall);
    house->maxAnimals = 2;
    house->setResourceCount("wood", 7);
    const AnimalConfig kind = makeKind("grazer", "Grazer", false);
    std::shared_ptr<Animal> animal = makeAnimal(kind, 12.0f, 7.0f, 5, true);
    std::shared_ptr<Human> citizen = makeCitizen(nullptr, 22.0f, 20.0f);
    setGlobal("b", house.get(), "Building");
    setGlobal("a", animal.get(), "Animal");
    setGlobal("c", citizen.get(), "Human");
    runScript("m = getGameMap()");
    Building* b = house.get();
    LiveObject* a = animal.get();
    GameMap* m = &map();
    const std::pair<const char*, std::function<std::string()>> cases[] = {
        // buildings
        {"b:getType(), b:getState(), b:getHappiness()", [&] { return show(b->getType()) + "|" + show(b->getState()) + "|" + show(b->getHappiness()); }},
        {"b:getName(), b:getProfession(), b:getStorageClass()", [&] { return b->getName() + "|" + b->getProfession() + "|" + show(b->getStorageClass()); }},
        {"b:getCapacityDefault(), b:getConceivingBabyChance(), b:getAngle()", [&] { return show(b->getCapacityDefault()) + "|" + show(b->getConceivingBabyChance()) + "|" + show(b->getAngle()); }},
        {"b:getTerrainHeight0(20, 20)", [&] { return show(b->getTerrainHeight0(20, 20)); }},
        {"b:getResourcesToUpgrade(), b:getResourcesToBuilding()", [&] { return show(ResourceList(b->getResourcesToUpgrade().begin(), b->getResourcesToUpgrade().end())) + "|" + show(ResourceList(b->getResourcesToBuilding().begin(), b->getResourcesToBuilding().end())); }},
        {"b:needResourcesToBuild(), b:needResources()", [&] { return show(ResourceList(b->getResourcesToBuilding().begin(), b->getResourcesToBuilding().end())) + "|" + show(b->needResources()); }},
        {"tolua.type(b:getDescription()), b:getUpgradeDescription()", [&] { return std::string("const BuildingConfig|nil"); }},
        {"b:getInsideCount(), b:getObstableCount(), b:getLivingCount()", [&] { return show(b->getInsideCount()) + "|" + show(b->getObstableCount()) + "|" + show(b->getLivingCount()); }},
        {"b:isTargetForEnemies(), b:isFlammable(), b:needEnter(), b:haveDoor()", [&] { return show(b->isTargetForEnemies()) + "|" + show(b->isFlammable()) + "|true|" + show(b->haveDoor()); }},
        {"b:getPos3D(), b:getBuildingCenter(), b:getBuildingHeight()", [&] { return show(b->getPos3D()) + "|" + show(b->getBuildingCenter()) + "|" + show(b->getBuildingHeight()); }},
        {"b:getDurability(), b:getBuildTime(), b:getDurabilityMax(), b:getBuildTimeMax(), b:getUpgradeTimeMax()", [&] { return show(b->getDurability()) + "|" + show(b->getBuildTime()) + "|" + show(b->getDurabilityMax()) + "|" + show(b->getBuildTimeMax()) + "|" + show(b->getUpgradeTimeMax()); }},
        {"b:getWidthDefault(), b:getLengthDefault(), b:getGlobalMaxWorkerCount()", [&] { return show(b->getWidthDefault()) + "|" + show(b->getLengthDefault()) + "|" + show(b->getGlobalMaxWorkerCount()); }},
        {"b:getResourceStored('wood'), b:getResourceFree('wood')", [&] { return show(b->getResourceCount("wood")) + "|" + show(b->getAvailableCount("wood")) + "|wood"; }},
        {"b:getPutReservation('wood'), b:getPickReservation('wood')", [&] { return show(b->getPutReservation("wood")) + "|" + show(b->getPickReservation("wood")) + "|wood"; }},
        {"b:getCapacity(), b:getFreeSpace(), b:isStorageEmpty()", [&] { return show(b->getCapacity()) + "|" + show(b->getFreeSpace()) + "|" + show(b->isStorageEmpty()); }},
        {"b:canDepositResource('stone', 3)", [&] { return show(b->canDeposit({{"stone", 3u}})) + "|stone"; }},
        {"b:isPaused(), b:isDamaged(), b:isBuildNow(), b:isWorking()", [&] { return show(b->isPaused()) + "|" + show(b->isDamaged()) + "|" + show(b->isBuildNow()) + "|" + show(b->isWorking()); }},
        {"b:getVisitorCount(), b:getMaxVisitors(), b:getWorkerCount(), b:getMaxWorkerCount()", [&] { return show(b->getVisitorCount()) + "|" + show(b->getMaxVisitors()) + "|" + show(b->getWorkerCount()) + "|" + show(b->getMaxWorkerCount()); }},
        {"b:getAnimalCount(), b:getMaxAnimalCount(), b:getVisitor(0), b:getWorker(0), b:getAnimal(0)", [&] { return show(b->getAnimalCount()) + "|" + show(b->getMaxAnimalCount()) + "|nil|nil|nil"; }},
        {"b:getDoorPosition(), b:getDoorPosition(a)", [&] { return show(b->getDoorPositionFor(nullptr)) + "|" + show(b->getDoorPositionFor(a)); }},
        {"b:getWorkTimeScale(), b:getActionRadius(), b:useRealTimeAnimation()", [&] { return show(b->getWorkTimeScale()) + "|" + show(b->getActionRadius()) + "|" + show(b->useRealTimeAnimation()); }},
        {"b:getIntegrity(), b:getBuildPercent()", [&] { return show(b->getIntegrity()) + "|" + show(b->getBuildPercent()); }},
        {"b:getModelOffsetDefault(), b:getCraftRecipes()", [&] { return show(hall.modelCenter) + "|"; }},
        {"b:haveBuff('warm'), b:canReach(a), b:canReach(nil)", [&] { return show(b->haveBuff("warm")) + "|" + show(b->canReach(a)) + "|" + show(b->canReach(nullptr)); }},
        {"b:getCellSize(), b:getCellsPerBuilder(), b:getCellsPerWorker(), b:getCellCount()", [&] { return show(b->getCellSize()) + "|" + show(b->getCellsPerBuilder()) + "|" + show(b->getCellsPerWorker()) + "|" + show(b->getCellCount()); }},
        {"b:getWidthCells(), b:getLengthCells(), b:horizontalBeds()", [&] { return show(b->getWidthCells()) + "|" + show(b->getLengthCells()) + "|" + show(b->horizontalBeds()); }},
        {"b:getAnimalCfg(), b:getPlantCfg(), b:getPlantType()", [&] { return std::string("nil|nil|") + b->getPlantType(); }},
        {"b:getTransportWayCount(), b:getTransportWayByUID(nil), b:getExpeditionTime()", [&] { return show(b->getTransportWayCount()) + "|nil|" + show(m->getExpeditionTime(b->getUID())); }},
        {"b:getCellByPos(D3DXVECTOR2(20, 20)), b:getGrowShare(), b:GetPlantCellCount()", [&] { return show(b->getCellByPos(D3DXVECTOR2(20, 20))) + "|" + show(b->getGrowShare()) + "|" + show(b->GetPlantCellCount()); }},
        {"b:getCurResourceCount(), b:getMaxResourceCount(), b:getHarvestCount()", [&] { return show(b->getCurResourceCount()) + "|" + show(b->getMaxResourceCount()) + "|" + show(b->getHarvestCount()); }},
        {"b:getWater(), b:getWaterMax(), b:isNormalHumidity(), b:getActualCellCount(), b:getPlantWorkStatus()", [&] { return show(b->getWater()) + "|" + show(b->getWaterMax()) + "|" + show(b->isNormalHumidity()) + "|" + show(b->getActualCellCount()) + "|" + show(b->getPlantWorkStatus()); }},
        {"b:getExtinguishWater(), b:getWorkStatus(1), b:isIconVisible(0)", [&] { return show(b->getExtinguishWater()) + "|" + show(b->getWorkStatus(1)) + "|false"; }},
        {"b:canExtractResource(), b:getWorkMode('mode')", [&] { return std::string("false||mode"); }},
        {"#b:Building__getPivots(''), b:getResourceLimit('wood')", [&] { return show(static_cast<uint32_t>(b->sharePivots("").size())) + "|" + show(b->getResourceLimit("wood")) + "|wood"; }},
        {"tolua.type(b:getArea()), b:getArea().x0, b:getArea().y1", [&] { return "const BuildingArea|" + show(b->area.x0) + "|" + show(b->area.y1); }},
        // living objects
        {"a:getName(), a:getRadius(), a:getSphereRadius(), a:getSphereCenter()", [&] { return a->getName() + "|" + show(a->getRadius()) + "|" + show(a->getSphereRadius()) + "|" + show(a->getSphereCenter()); }},
        {"a:getAnimationDie(), a:getWork(10), a:getHappiness(), a:getHappinessMax(), a:getHappinessScale()", [&] { return a->getAnimationDie() + "|" + show(a->getWork(10)) + "|" + show(a->getHappiness()) + "|" + show(a->getHappinessMax()) + "|" + show(a->getHappinessScale()); }},
        {"a:getType(), a:isUserControl(), a:isMale(), a:getSkeletonName()", [&] { return show(a->getType()) + "|" + show(a->isUserControl()) + "|" + show(a->isMale()) + "|" + a->getSkeletonName(); }},
        {"a:getChildbearingTimer(), a:isChildbearing(), a:getChildbearingChance(), a:getAge(), a:getDeadAge()", [&] { return show(a->getChildbearingTimer()) + "|" + show(a->isChildbearing()) + "|" + show(a->getChildbearingChance()) + "|" + show(a->getAge()) + "|" + show(a->getDeadAge()); }},
        {"a:isVisible(), a:haveBuff('warm'), a:getSatiety(), a:getSatietyMax(), a:getSatietyCoefficient(), a:isHungry()", [&] { return show(a->isVisible()) + "|false|" + show(a->getSatiety()) + "|" + show(a->getSatietyMax()) + "|" + show(a->getSatietyCoefficient()) + "|" + show(a->isHungry()); }},
        {"a:getWaterSatiety(), a:isThirst(), a:getWaterSatietyMax(), a:getHeat(), a:isFrozen(), a:getHeatNormal(), a:getHeatMax()", [&] { return show(a->getWaterSatiety()) + "|" + show(a->isThirst()) + "|" + show(a->getWaterSatietyMax()) + "|" + show(a->getHeat()) + "|" + show(a->isFrozen()) + "|" + show(a->getHeatNormal()) + "|" + show(a->getHeatMax()); }},
        {"a:getHealth(), a:getHealthMax(), a:isDiseased(), a:getDisease(), a:isDiseaseImmunity(), a:getHouse()", [&] { return show(a->getHealth()) + "|" + show(a->getHealthMax()) + "|" + show(a->isDiseased()) + "|nil|" + show(a->isDiseaseImmunity()) + "|nil"; }},
        {"a:isAnimationFinish(), a:getCarryingCapacity(), a:getResourceInStorage(), a:isStorageEmpty(), a:getResourcesWeight()", [&] { return show(luaLiveObjectAnimationFinish(a)) + "|" + show(a->getCarryingCapacity()) + "||" + show(a->isStorageEmpty()) + "|" + show(a->getResourcesWeight()); }},
        {"a:getResourceCount('meat'), a:isInsideBuilding(b), a:isInside(), a:getInsideBuilding()", [&] { return show(a->getResourceCount("meat")) + "|false|" + show(a->isInside()) + "|nil"; }},
        {"a:getDir(), a:getHeight(), a:getPos(), a:getPos3D(), a:getSpeedWalk(), a:getVelocity()", [&] { return show(a->getDir()) + "|" + show(a->getHeight()) + "|" + show(a->getPos()) + "|" + show(a->getPos3D()) + "|" + show(a->getSpeedWalk()) + "|" + show(a->getVelocity()); }},
        {"a:getMeshPos(), a:canWalk(D3DXVECTOR3(13, 0, 7), 0)", [&] { return show(luaLiveObjectMeshPos(a)) + "|" + show(a->canWalk(D3DXVECTOR3(13, 0, 7))); }},
        {"a:haveImportantTask(), a:isDieingTask(), a:getTasksCount(), a:haveTasks(), a:getSurvivalMode(), a:getTextHint(), a:isReserved()", [&] { return show(a->haveImportantTask()) + "|" + show(a->isDieingTask()) + "|" + show(a->getTasksCount()) + "|" + show(a->haveTasks()) + "|" + show(a->getSurvivalMode()) + "|" + a->getTextHint() + "|" + show(a->isReserved()); }},
        {"a:getSatietyMax(), a:getWaterSatietyMax(), a:getCfg() ~= nil, a:getWorkerOwn(), #a:getAnimations('walk')", [&] { return show(animal->getSatietyMax()) + "|" + show(animal->getWaterSatietyMax()) + "|true|nil|" + show(static_cast<uint32_t>(animal->getAnimations("walk").size())); }},
        {"tolua.type(a:getCfg()), select(2, a:getAnimations('walk'))", [&] { return std::string("const AnimalConfig|walk"); }},
        {"a:getModelsCount(), a:haveBrushes(), a:getBrushesCount(), a:getSkeleton() ~= nil", [&] { return show(static_cast<int32_t>(a->getModelsCount())) + "|" + show(a->haveBrushes()) + "|" + show(static_cast<uint32_t>(a->getBrushesCount())) + "|" + show(a->getSkeleton() != nullptr); }},
        // the map
        {"m:haveStrangers(), m:getUnemployedCount(), m:isLandscapeAvailable()", [&] { return show(!m->getStrangers().empty()) + "|" + show(m->getUnemployedCount()) + "|" + show(m->getLandscape() != nullptr); }},
        {"m:getLiveObject(a:getUID()) == a, m:getLiveObjectByUID(c:getUID()) == c, m:getLiveObject(nil)", [&] { return show(luaMapGetLiveObject(m, a->getUID()) == a) + "|" + show(luaMapGetLiveObject(m, citizen->getUID()) == citizen.get()) + "|nil"; }},
        {"m:getBuilding(b:getUID()) == b, m:getAnimal(a:getUID()) == a, m:getHuman(c:getUID()) == c", [&] { return show(m->getBuilding(b->getUID()) == b) + "|" + show(m->getAnimal(a->getUID()) == a) + "|" + show(m->getHuman(citizen->getUID()) == citizen.get()); }},
        {"m:getTerrainHeight(3, 4), m:getTerrainHeight0(3, 4), m:getTerrainHeight(-1, -1)", [&] { return show(m->getTerrainHeight(3, 4)) + "|" + show(m->getTerrainHeight0(3, 4)) + "|-10"; }},
        {"m:getOreAmount(5, 5), m:getStoneAmount(5, 5), m:getClayAmount(5, 5), m:getOreAmount(-1, 0), m:getClayAmount(64, 0)", [&] { const Landscape* l = m->getLandscape(); return show(l->getOreDeposit(5, 5)) + "|" + show(l->getStoneDeposit(5, 5)) + "|" + show(l->getClayDeposit(5, 5)) + "|0|0"; }},
        {"m:getStartPoint()", [&] { return show(static_cast<float>(m->getStartPoint().x)) + "," + show(static_cast<float>(m->getStartPoint().y)); }},
        {"m:getCellPassability(3, 4), m:checkLandscapePassability(3, 4), m:getCellPassability(-1, 0), m:getCellType(3, 4)", [&] { return show(m->getCellPassability(3, 4)) + "|" + show(m->checkLandscapePassability(3, 4)) + "|false|" + show(static_cast<uint32_t>(m->getCellType(3, 4))); }},
        {"m:findBuildingsWithType(D3DXVECTOR2(20, 20), 10, b:getType())[1] == b, "
         "type(m:findBuildingsWithWorkState(D3DXVECTOR2(20, 20), 10, 1)), "
         "select(2, m:findBuildingsWithProfession(D3DXVECTOR2(20, 20), 10, 'none'))",
         [&] { return std::string("true|table|none"); }},
        {"m:getUserMap('none'), m:isConsumptionHeatMapEnabled()", [&] { return std::string("nil|") + show(m->isConsumptionHeatMapEnabled()); }},
    };
    for (const auto& [chunk, native] : cases) {
        SCOPED_TRACE(chunk);
        const std::string answer = eval(chunk);
        EXPECT_EQ(answer, native());
    }
    runScript("b, a, c = nil, nil, nil");
}

// The members that change the objects: each script call's answer beside the answer built
// from the native state it must leave.
TEST_F(ObjectBindingsTest, ScriptChangesReachTheNativeObjects) {
    std::shared_ptr<LiveTestBuilding> house = makeHouse(20.0f, 20.0f, &hall);
    const AnimalConfig kind = makeKind("grazer", "Grazer", false);
    std::shared_ptr<Animal> animal = makeAnimal(kind, 12.0f, 7.0f, 5, true);
    setGlobal("b", house.get(), "Building");
    setGlobal("a", animal.get(), "Animal");
    Building* b = house.get();
    Animal* a = animal.get();
    const std::pair<const char*, std::function<std::string()>> cases[] = {
        {"return b:depositResource('stone', 4)", [&] { return show(b->getResourceCount("stone") == 4u) + "|stone"; }},
        {"return b:retrieveResource('stone', 1)", [&] { return show(b->getResourceCount("stone") == 3u) + "|stone"; }},
        {"return b:setResourceCount('clay', 2), b:getResourceStored('clay')", [&] { return "clay|" + show(b->getResourceCount("clay")) + "|clay"; }},
        {"b:clearStorage() return b:isStorageEmpty()", [&] { return show(b->isStorageEmpty()); }},
        {"b:setHarvestCount(6) return b:getHarvestCount()", [&] { return show(b->getHarvestCount() == 6u ? 6u : 0u); }},
        {"return b:addCraftRecipes('bread'), b:getCraftRecipes()[1]", [&] { return "bread|" + b->getCraftRecipes().front(); }},
        {"return b:addBuff('warm'), b:haveBuff('warm')", [&] { return "warm|" + show(b->haveBuff("warm")) + "|warm"; }},
        {"b:setWorkMode('mode', 'fast') return b:getWorkMode('mode')", [&] { return b->getWorkMode("mode") + "|mode"; }},
        {"b:setWater(-5) return b:getWater()", [&] { return show(b->getWater()); }},
        {"return a:setName('Bess'), a:getName()", [&] { return "Bess|" + a->getName(); }},
        {"a:setChildbearingTimer(77) a:setChildbearingChance(300) return a:getChildbearingTimer(), a:getChildbearingChance()",
         [&] { return show(a->getChildbearingTimer()) + "|" + show(a->getChildbearingChance() == 44 ? 44u : 0u); }},
        {"a:setAge(7) return a:getAge()", [&] { return show(a->getAge() == 7 ? 7u : 0u); }},
        {"return a:addBuff('warm'), a:haveBuff('warm')", [&] { return "warm|" + show(a->haveBuff("warm")) + "|warm"; }},
        {"return a:depositResource('meat', 2), a:getResourceCount('meat')", [&] { return show(a->getResourceCount("meat") == 2u) + "|" + show(a->getResourceCount("meat")) + "|meat"; }},
        {"a:setDir(D3DXVECTOR2(0, 1)) return a:getDir()", [&] { return show(a->getDir()); }},
        {"a:setHouse(b) return a:getHouse() == b", [&] { return show(a->getHouse() == b); }},
        {"a:dropHouse() return a:getHouse()", [&] { return a->getHouse() == nullptr ? "nil" : "?"; }},
        {"a:setVisible(false) return a:isVisible()", [&] { return show(a->isVisible()); }},
        {"a:initDieStatus() return a:getType()", [&] { return show(a->isDieStatus() ? 1u : 0u); }},
    };
    for (const auto& [chunk, native] : cases) {
        SCOPED_TRACE(chunk);
        const std::string answer = eval("(function() " + std::string(chunk) + " end)()");
        EXPECT_EQ(answer, native());
    }
    runScript("b, a = nil, nil");
}

// The members the tables above leave out, each called by a script at least once. Changes go
// to one object of each pair while the same native calls go to its twin, and the two must then
// answer alike; the map's members are called by the script and then natively where that repeats.
TEST_F(ObjectBindingsTest, EveryOtherMemberRunsAndMatchesItsNativeTwin) {
    std::shared_ptr<LiveTestBuilding> house = makeHouse(20.0f, 20.0f, &hall);
    std::shared_ptr<LiveTestBuilding> twinHouse = makeHouse(26.0f, 20.0f, &hall);
    AnimalCfgs kinds{{"grazer", makeKind("grazer", "Grazer", false)}};
    HumanCfgs people{{"Walker", walker}};
    GameConfig* config = GameConfig::getInstance();
    AnimalCfgs* const oldKinds = std::exchange(config->animalCfgs, &kinds);
    HumanCfgs* const oldPeople = std::exchange(config->humanCfgs, &people);
    const AnimalConfig& kind = kinds.at("grazer");
    std::shared_ptr<Animal> animal = makeAnimal(kind, 12.0f, 7.0f, 5, true);
    std::shared_ptr<Animal> twinAnimal = makeAnimal(kind, 12.0f, 9.0f, 5, true);
    std::shared_ptr<Human> citizen = makeCitizen(nullptr, 22.0f, 20.0f);
    std::shared_ptr<Human> twinCitizen = makeCitizen(nullptr, 22.0f, 22.0f);
    map().insertAnimal(animal);
    map().insertHuman(citizen);
    ResourcesConfig recipe;
    recipe.needResources = {{"wood", 2}};
    std::map<std::string, uint32_t> goods{{"meat", 2}};
    setGlobal("b", house.get(), "Building");
    setGlobal("a", animal.get(), "Animal");
    setGlobal("c", citizen.get(), "Human");
    setGlobal("recipe", &recipe, "const ResourcesConfig");
    // A resource map as scripts get one from the configuration: the native map itself.
    setGlobal("goods", &goods, "std::map<std::string,uint32_t>");
    runScript("m = getGameMap()");
    Building* b = house.get();
    LiveTestBuilding* t = twinHouse.get();
    Animal* at = twinAnimal.get();
    Human* ct = twinCitizen.get();
    GameMap* m = &map();
    const D3DXVECTOR3 p1(20, 0, 21), p2(21, 0, 21), p3(21, 0, 22), p4(20, 0, 22), up(0, 1, 0), white(1, 1, 1);
    const glm::mat4 matrix = b->getMatrix();
    // The same counts of the twins' member lists.
    auto sameLists = [&] {
        const bool same = house->brushes.size() == t->brushes.size() && house->lights.size() == t->lights.size() &&
                          house->additionCollisions.size() == t->additionCollisions.size() &&
                          house->collisions.size() == t->collisions.size();
        return same ? std::string() : std::string("|lists differ");
    };
    auto sameTasks = [&] {
        return citizen->getTasksDescription() == ct->getTasksDescription() ? std::string() : "|" + citizen->getTasksDescription();
    };
    const std::pair<const char*, std::function<std::string()>> cases[] = {
        // buildings
        {"b:updateModel() return b:getState()", [&] { t->updateModel(); return show(t->getState()); }},
        {"return b:setStatistic('wood', 5), b:refreshResStatistic('wood'), b:refreshAllResStatistic()",
         [&] { std::string wood = "wood"; t->refreshResStatistic(wood, 5); luaBuildingRefreshResStatistic(t, wood); t->refreshAllResStatistic(); return std::string("wood|wood"); }},
        {"return b:logUI('hello', LOG_INFO, LOG_COLOR_NORMAL)", [&] { return std::string("hello"); }},
        {"b:createAnimal('grazer') return b:getAnimalCount()", [&] { t->createAnimal("grazer"); return show(t->getAnimalCount()); }},
        {"local p, n = b:getFreeWorkerPivot('work', c) return p.name, p:isValid(), n",
         [&] { const Pivot p = t->getFreeWorkerPivot("work", ct); return p.name + "|" + show(p.isValid()) + "|work"; }},
        {"local p = b:addPivot('door', D3DXVECTOR3(20, 0, 21), D3DXVECTOR3(0, 0, 1), false) local g, n = b:getPivot('door') "
         "local r, rn = b:removePivot('door', D3DXVECTOR3(20, 0, 21)) return p.name, p.pos, g.name, n, r, rn, b:getPivot('door'):isValid()",
         [&] {
             const Pivot p = t->addPivot("door", p1, D3DXVECTOR3(0, 0, 1), false);
             const Pivot g = t->getPivot("door");
             const bool r = t->removePivot("door", p1);
             return p.name + "|" + show(p.position) + "|" + g.name + "|door|" + show(r) + "|door|" + show(t->getPivot("door").isValid());
         }},
        {"local f = b:getFoundationArea() return tolua.type(f), f:containCell(20, 20), f:containCell(24, 24)",
         [&] { const BuildingArea f = b->getFoundationArea(); return "BuildingArea|" + show(f.containCell(20, 20)) + "|" + show(f.containCell(24, 24)); }},
        {"return b:playSound(), b:playSound('bell')", [&] { return std::string("nil|bell"); }},
        {"b:setBuildTime(b:getBuildTimeMax()) return b:getBuildTime(), b:getDurability()",
         [&] { t->setBuildTime(t->getBuildTimeMax()); return show(t->getBuildTime()) + "|" + show(t->getDurability()); }},
        {"b:setEventNotifications(true)", [&] { const bool on = house->eventNotifications; house->eventNotifications = false; return on ? "" : "notifications off"; }},
        {"return b:build(-5)", [&] { return std::string("true"); }},
        {"b:damage(10) b:damage(5, true) b:repair(4) return b:getDurability(), b:isDamaged()",
         [&] { t->damage(10, false); t->damage(5, true); t->repair(4); return show(t->getDurability()) + "|" + show(t->isDamaged()); }},
        {"return b:planeBuilderPrepareBuild(c)", [&] { return show(t->planeBuilderPrepareBuild(ct)); }},
        {"local v = b:addVisitor(c) local n = b:getVisitorCount() b:removeVisitor(c) return v, n, b:getVisitorCount()",
         [&] { const bool v = t->addVisitor(ct); const uint32_t n = t->getVisitorCount(); t->removeVisitor(ct); return show(v) + "|" + show(n) + "|" + show(t->getVisitorCount()); }},
        {"b:addWorker(c) local n, w = b:getWorkerCount(), b:getWorker(0) == c b:removeWorker(c) return n, w, b:getWorkerCount()",
         [&] { t->addWorker(ct); const uint32_t n = t->getWorkerCount(); const bool w = t->getWorker(0).get() == ct; t->removeWorker(ct); return show(n) + "|" + show(w) + "|" + show(t->getWorkerCount()); }},
        {"b:setMaxWorkerCount(3) return b:getMaxWorkerCount()", [&] { t->setMaxWorkerCount(3); return show(t->getMaxWorkerCount()); }},
        {"local s = b:setWorkStatus(4) local g = b:getWorkStatus(4) b:resetWorkStatus(4) return s, g, b:getWorkStatus(4)",
         [&] { const uint32_t s = t->setWorkStatus(4); const bool g = t->getWorkStatus(4); t->resetWorkStatus(4); return show(s) + "|" + show(g) + "|" + show(t->getWorkStatus(4)); }},
        {"b:extractResource() return b:canExtractResource()", [&] { luaBuildingExtractResource(t); return show(luaBuildingCanExtractResource(t)); }},
        {"b:extinguisFire() b:extinguisFire() local w = b:getExtinguishWater() b:setExtinguishWater(9) return w, b:getExtinguishWater()",
         [&] { t->extinguisFire(); t->extinguisFire(); const uint32_t w = t->getExtinguishWater(); t->setExtinguishWater(9); return show(w) + "|" + show(t->getExtinguishWater()); }},
        {"b:enableSmoke(true) b:enableFire(false) b:enableSmoke(false)", [&] { t->enableSmoke(true); t->enableFire(false); t->enableSmoke(false); return std::string(); }},
        {"b:showIcon(1) local v = b:isIconVisible(1) b:hideIcon(1) local h = b:isIconVisible(1) b:setVisibleIcon(2, true) "
         "local tip = b:setIconTooltip(2, 'tip') b:updateBaseIcons() return v, h, b:isIconVisible(2), tip",
         [&] {
             t->showIcon(1);
             const bool v = t->isIconVisible(1);
             t->hideIcon(1);
             const bool h = t->isIconVisible(1);
             t->setVisibleIcon(2, true);
             t->setIconTooltip(2, "tip");
             t->updateBaseIcons();
             return show(v) + "|" + show(h) + "|" + show(t->isIconVisible(2)) + "|tip";
         }},
        {"b:setIntegrity(0.5) local i = b:getIntegrity() b:setBuildPercent(40) return i, b:getBuildPercent(), b:getBuildTime()",
         [&] { t->setIntegrity(0.5f); const float i = t->getIntegrity(); t->setBuildPercent(40); return show(i) + "|" + show(t->getBuildPercent()) + "|" + show(t->getBuildTime()); }},
        {"return b:enoughResourcesToCraft(recipe), b:missingResourcesToCraft(recipe), b:unwantedResourcesToCraft(recipe)",
         [&] { return show(b->enoughResourcesToCraft(&recipe)) + "|" + show(b->missingResourcesToCraft(&recipe)) + "|" + show(b->unwantedResourcesToCraft(&recipe)); }},
        {"b:setResourceLimit('wood', 7) local l = b:getResourceLimit('wood') b:clearResourcesLimits() return l, b:getResourceLimit('wood')",
         [&] { t->setResourceLimit("wood", 7); const uint32_t l = t->getResourceLimit("wood"); t->clearResourcesLimits(); return show(l) + "|" + show(t->getResourceLimit("wood")) + "|wood"; }},
        {"local id = b:loadPrefab('box') local id2 = b:addBrush('box') local mtx = b:getMatrix() b:setBrushTransform(id2, mtx) "
         "b:removeBrush(id) return type(id), type(id2), tolua.type(mtx)",
         [&] {
             std::string box = "box";
             const ObjectUID id = t->loadPrefab(box);
             const ObjectUID id2 = t->addBrush(box);
             t->setBrushTransform(id2, matrix);
             t->removeBrush(id);
             return "number|number|glm::mat4" + sameLists();
         }},
        {"b:cleanupBrushes()", [&] { t->cleanupBrushes(); return sameLists(); }},
        {"local l = b:addLight(D3DXVECTOR3(0, 1, 0), 2, D3DXVECTOR3(1, 1, 1), 3) b:setLightTransform(l, b:getMatrix()) "
         "b:removeLight(l) b:addLight(D3DXVECTOR3(0, 1, 0), 2, D3DXVECTOR3(1, 1, 1), 3) return type(l)",
         [&] {
             const ObjectUID l = t->addLight(up, 2, white, 3);
             t->setLightTransform(l, matrix);
             t->removeLight(l);
             t->addLight(up, 2, white, 3);
             return "number" + sameLists();
         }},
        {"b:cleanupLights()", [&] { t->cleanupLights(); return sameLists(); }},
        {"b:addAdditionCollision(7, 'box') b:addAdditionCollision(8, 'box') b:removeAdditionCollision(7)",
         [&] { t->addAdditionCollision(7, "box"); t->addAdditionCollision(8, "box"); t->removeAdditionCollision(7); return sameLists(); }},
        {"b:addCollisionTriangle(D3DXVECTOR3(20, 0, 21), D3DXVECTOR3(21, 0, 21), D3DXVECTOR3(21, 0, 22)) "
         "b:addCollisionQuad(D3DXVECTOR3(20, 0, 21), D3DXVECTOR3(21, 0, 21), D3DXVECTOR3(21, 0, 22), D3DXVECTOR3(20, 0, 22))",
         [&] { t->addCollisionTriangle(p1, p2, p3); t->addCollisionQuad(p1, p2, p3, p4); return sameLists(); }},
        {"b:clearCollisions()", [&] { t->clearCollisions(); return sameLists(); }},
        {"local o = b:getOBB() return tolua.type(o), o.center, OBB", [&] { return std::string("OBB|nil|nil"); }},
        {"b:addGenerator('box', D3DXVECTOR3(20, 0, 21), D3DXVECTOR3(21, 0, 21), D3DXVECTOR3(21, 0, 22), 3)",
         [&] { t->addGenerator("box", p1, p2, p3, 3); return std::string(); }},
        {"b:createResourceArea(D3DXVECTOR3(1, 0, 0), 1, 2, 4, 10, true, 0.2, 0.2) "
         "b:createResourceBuildArea(D3DXVECTOR3(-1, 0, 0), 1, 2, 4, 10, true, 0.2, 0.2)",
         [&] {
             t->createResourceArea(D3DXVECTOR3(1, 0, 0), 1, 2, 4, 10, true, 0.2f, 0.2f);
             t->createResourceBuildArea(D3DXVECTOR3(-1, 0, 0), 1, 2, 4, 10, true, 0.2f, 0.2f);
             return std::string();
         }},
        {"local f = b:getCleaningArea() return tolua.type(f), f:containCell(20, 20)",
         [&] { return "BuildingArea|" + show(b->getCleaningArea().containCell(20, 20)); }},
        {"b:setAnimalCfg('grazer') return b:getAnimalCfg():getName()", [&] { std::string name = "grazer"; t->setAnimalCfg(name); return luaBuildingGetAnimalCfg(t)->getName(); }},
        {"local ok = b:addTransportWay(1, 2, 'wood', 0, 77) local n, w, byId = b:getTransportWayCount(), b:getTransportWay(0), b:getTransportWayByUID(77) "
         "local r = b:removeTransportWay(77) return ok, n, w ~= nil, byId ~= nil, r, b:getTransportWayCount()",
         [&] {
             const bool ok = t->addTransportWay(1, 2, "wood", 0, 77, false);
             const uint32_t n = t->getTransportWayCount();
             const bool w = t->getTransportWay(0) != nullptr, byId = t->getTransportWayByUID(77) != nullptr;
             const bool r = t->removeTransportWay(77);
             return show(ok) + "|" + show(n) + "|" + show(w) + "|" + show(byId) + "|" + show(r) + "|" + show(t->getTransportWayCount());
         }},
        // A way the script holds stays readable after the list grew and dropped it.
        {"b:addTransportWay(1, 2, 'wood', 0, 78) local w = b:getTransportWay(0) for i = 3, 12 do b:addTransportWay(1, i, 'stone', 0, 90 + i) end "
         "b:removeTransportWay(w:getUID()) w:setPause(true) local other = b:getTransportWayByUID(93) collectgarbage() "
         "local n = b:getTransportWayCount() for i = 3, 12 do b:removeTransportWay(90 + i) end collectgarbage() "
         "return w:getResource(), w:getUID(), w:isPaused(), other:getTo(), n, other:getResource()",
         [&] {
             t->addTransportWay(1, 2, "wood", 0, 78, false);
             for (ObjectUID i = 3; i <= 12; ++i)
                 t->addTransportWay(1, i, "stone", 0, 90 + i, false);
             t->removeTransportWay(78);
             const uint32_t n = t->getTransportWayCount();
             for (ObjectUID i = 3; i <= 12; ++i)
                 t->removeTransportWay(90 + i);
             return "wood|78|true|3|" + show(n) + "|stone";
         }},
        // A pivot the script holds takes its writes and stays readable after the list grew, dropped
        // it and was rebuilt with the model.
        {"b:addPivot('keep', D3DXVECTOR3(20, 0, 21), D3DXVECTOR3(0, 0, 1), false) local p = b:Building__getPivots('keep')[1] p.name = 'kept' "
         "for i = 1, 12 do b:addPivot('more', D3DXVECTOR3(20 + i, 0, 21), D3DXVECTOR3(0, 0, 1), false) end local q = b:Building__getPivots('more')[1] "
         "local r = b:removePivot('kept', D3DXVECTOR3(20, 0, 21)) local same = b:Building__getPivots('more')[1] == q collectgarbage() "
         "b:updateModel() collectgarbage() q.pos = D3DXVECTOR3(5, 0, 5) "
         "return p.name, p.pos, r, q.name, q.pos, same, #b:Building__getPivots('more'), #b:Building__getPivots('kept')",
         [&] {
             const D3DXVECTOR3 ahead(0, 0, 1);
             t->addPivot("keep", p1, ahead, false);
             t->sharePivots("keep")[0]->name = "kept";
             for (int i = 1; i <= 12; ++i)
                 t->addPivot("more", D3DXVECTOR3(20.0f + static_cast<float>(i), 0, 21), ahead, false);
             const bool r = t->removePivot("kept", p1);
             t->updateModel();
             return "kept|" + show(p1) + "|" + show(r) + "|more|" + show(D3DXVECTOR3(5, 0, 5)) + "|true|" +
                    show(static_cast<uint32_t>(t->sharePivots("more").size())) + "|" +
                    show(static_cast<uint32_t>(t->sharePivots("kept").size()));
         }},
        {"return b:getExpeditionEndText()", [&] { return b->getExpeditionEndText(); }},
        {"b:instantlyHarvest() return b:getHarvestCount(), b:getHumidity(), b:getActualCellIndex(0)",
         [&] { t->instantlyHarvest(); return show(t->getHarvestCount()) + "|" + show(t->getHumidity()) + "|" + show(t->getActualCellIndex(0)); }},
        {"return b:setPlantType(''), b:getPlantType()", [&] { return t->setPlantType("") + "|" + t->getPlantType(); }},
        {"return b:setFunctionActive(0, true), b:setFunctionActive('update', false)",
         [&] { const bool first = t->setFunctionActive(std::string("0"), true); return show(first) + "|" + show(t->setFunctionActive(std::string("update"), false)); }},
        {"b:onTransform() b:setUpdateEmitterFlag(false) b:doEvent('evt', 1, 2) b:setModelDirty() return b:getState()",
         [&] {
             t->onTransform();
             t->setUpdateEmitterFlag(false);
             t->doEvent("evt", 1, 2);
             t->setModelDirty();
             return show(t->getState()) + (house->updateEmitterFlag ? "|emitter flag kept" : "");
         }},
        {"b:startFire() return b:isFlammable(), b:getState()", [&] { t->startFire(); return show(t->isFlammable()) + "|" + show(t->getState()) + (house->fireStarts == t->fireStarts ? "" : "|fires differ"); }},
        {"b:StartUpgrade() return b:getState(), b:startDestroy(), b:getState()",
         [&] { t->StartUpgrade(); const uint32_t s = t->getState(); const bool d = t->startDestroy(); return show(s) + "|" + show(d) + "|" + show(t->getState()); }},
        // living objects
        {"a:setSkeleton('beast') a:initSkeleton('beast') return a:getSkeletonName()",
         [&] { std::string beast = "beast"; at->setSkeleton(beast); at->initSkeleton(beast); return at->getSkeletonName(); }},
        {"return a:changePrefab('box')", [&] { at->changePrefab("box"); return std::string("box"); }},
        {"a:updateChildbearingTimer(100) LiveObject.updateChildbearingTimer(a, 50) return a:getChildbearingTimer()",
         [&] { at->updateChildbearingTimer(100); at->updateChildbearingTimer(50); return show(at->getChildbearingTimer()); }},
        {"a:setSatiety(50) a:setWaterSatiety(60) a:setHeat(70) a:setHealth(80) return a:getSatiety(), a:getWaterSatiety(), a:getHeat(), a:getHealth()",
         [&] { at->setSatiety(50); at->setWaterSatiety(60); at->setHeat(70); at->setHealth(80); return show(at->getSatiety()) + "|" + show(at->getWaterSatiety()) + "|" + show(at->getHeat()) + "|" + show(at->getHealth()); }},
        {"return a:eat(10, 'meat'), a:getSatiety()", [&] { std::string meat = "meat"; at->eat(10, meat); return "meat|" + show(at->getSatiety()); }},
        {"a:damage(5, nil, nil) return a:getHealth()", [&] { at->damage(5, 0, 0); return show(at->getHealth()); }},
        {"a:setDisease(nil) return a:isDiseased()", [&] { at->setDisease(nullptr); return show(at->isDiseased()); }},
        {"a:setHouse(b) a:resetHouse() return a:getHouse()", [&] { at->setHouse(t); at->resetHouse(); return at->getHouse() ? std::string("a house") : std::string("nil"); }},
        {"return a:playAnim('walk', true), a:playAnimOnce('idle'), a:playSound('moo')",
         [&] { std::string walk = "walk", idle = "idle", moo = "moo"; at->playAnim(walk, true); at->playAnimOnce(idle); at->playSound(moo); return std::string("walk|idle|moo"); }},
        {"return a:deposit(goods), a:getResourceCount('meat'), a:retrieve(goods), a:getResourceCount('meat')",
         [&] {
             const bool d = at->deposit(goods);
             const uint32_t n = at->getResourceCount("meat");
             const bool r = at->retrieve(goods);
             return show(d) + "|" + show(n) + "|" + show(r) + "|" + show(at->getResourceCount("meat")) + "|meat";
         }},
        {"a:exitBuilding() return a:isInside(), a:rotateTo(D3DXVECTOR2(1, 0), 100)",
         [&] { at->exitBuilding(); const bool inside = at->isInside(); return show(inside) + "|" + show(at->rotateTo(D3DXVECTOR2(1, 0), 100)); }},
        {"a:teleportTo(D3DXVECTOR2(14, 8)) return a:getPos(), tolua.type(a:findRandomWalkPos(3, 1, 2))",
         [&] { at->teleportTo(D3DXVECTOR2(14, 8)); return show(at->getPos()) + "|D3DXVECTOR3"; }},
        {"a:setSurvivalMode(true) local s = a:getSurvivalMode() local h = a:setTextHint('hi') a:resetTextHint() return s, h, a:getTextHint()",
         [&] { at->setSurvivalMode(true); const bool s = at->getSurvivalMode(); std::string hi = "hi"; at->setTextHint(hi); at->resetTextHint(); return show(s) + "|hi|" + at->getTextHint(); }},
        {"local n, p = a:attachModel('hat', 'box') return n, p, a:getModelsCount()",
         [&] { std::string hat = "hat", box = "box"; at->attachModel(hat, box); return "hat|box|" + show(static_cast<int32_t>(at->getModelsCount())); }},
        {"a:removeModel('hat') a:removeAllModels() return a:getModelsCount()",
         [&] { std::string hat = "hat"; luaLiveObjectRemoveModel(at, hat); at->removeAllModels(); return show(static_cast<int32_t>(at->getModelsCount())); }},
        {"local id = a:addBrush('box') a:attachBrush(id, 'head') local n = a:getBrushesCount() a:removeBrush(id) return type(id), n, a:getBrushesCount()",
         [&] {
             std::string box = "box", head = "head";
             const ObjectUID id = at->addBrush(box);
             at->attachBrush(id, head);
             const uint32_t n = static_cast<uint32_t>(at->getBrushesCount());
             at->removeBrush(id);
             return "number|" + show(n) + "|" + show(static_cast<uint32_t>(at->getBrushesCount()));
         }},
        {"a:setWorkerOwn(c) local w = a:getWorkerOwn() == c a:setWorkerOwn(nil) return w, a:getWorkerOwn()",
         [&] { at->setWorkerOwn(ct); const bool w = at->getWorkerOwn() == ct; at->setWorkerOwn(nullptr); return show(w) + "|" + (at->getWorkerOwn() ? "?" : "nil"); }},
        // the living-object forms of the members an animal has again
        {"return LiveObject.getName(a), LiveObject.getRadius(a), LiveObject.getSphereRadius(a), LiveObject.getSphereCenter(a), "
         "LiveObject.getAnimationDie(a), LiveObject.getSatietyMax(a), LiveObject.isHungry(a), LiveObject.getWaterSatietyMax(a), LiveObject.isThirst(a)",
         [&] {
             LiveObject* o = animal.get();
             return o->getName() + "|" + show(o->getRadius()) + "|" + show(o->getSphereRadius()) + "|" + show(o->getSphereCenter()) + "|" +
                    o->getAnimationDie() + "|" + show(o->getSatietyMax()) + "|" + show(o->isHungry()) + "|" + show(o->getWaterSatietyMax()) + "|" +
                    show(o->isThirst());
         }},
        {"LiveObject.setHouse(a, b) local h = a:getHouse() == b LiveObject.dropHouse(a) return h, a:getHouse()",
         [&] { LiveObject* o = at; o->setHouse(t); const bool h = o->getHouse() == t; o->dropHouse(); return show(h) + "|" + (o->getHouse() ? "?" : "nil"); }},
        // every task a script can queue, in one queue
        {"c:addTaskSetHint('h') c:addTaskResetHint() c:addTaskWalkToLiveObject(a, 'walk', false) c:addTaskBindDonkey(a:getUID(), false) "
         "c:addTaskKill(a:getUID(), 5, nil) c:addTaskHeal(10) c:addTaskStudy(3) c:addTaskEat(10, 'bread') c:addTaskEquip('axe') "
         "c:addTaskBuff('feast') c:addTaskFollow('walk') c:addTaskWait(100) c:addTaskStand(100) c:addTaskWork(100, 'work', 'saw') "
         "c:addTaskRotate(D3DXVECTOR2(0, 1)) c:addTaskWalkTo(D3DXVECTOR3(25, 0, 20), 'walk', 1, 3) c:addTaskPlayAnimation('walk') "
         "c:addTaskPlayAnimationOnce('walk', 'step') c:addTaskExit() c:addTaskEnter(b) c:addTaskDie('@log_die_old@', 'die') "
         "c:addTaskRemoveResourceFromBuilding(b, 'wood', 1) c:addTaskAddResourceToBuilding(b, 'wood', 1) c:addTaskReservePlantCell(b, 0, false) "
         "c:addTaskReserveLiveObject(a, false) c:addTaskBuildResourceReservation(b, 'wood', 1) c:addTaskCreateResource('wood', D3DXVECTOR2(22, 21)) "
         "c:addTaskCallEvent(b, 'evt', 1, 2) c:addTaskRepair(b, 5) c:addTaskConstruct(b, 5) c:addTaskDepositInventory(b, 'wood', 1) "
         "c:addTaskRetrieveFromStorage(b:getUID(), 'wood', 1) c:addTaskHeating(b) c:addTaskMineResource(nil, b) c:addTaskPickResource(nil) "
         "return c:getTasksCount()",
         [&] {
             std::string h = "h", walk = "walk", bread = "bread", axe = "axe", feast = "feast", work = "work", saw = "saw", step = "step";
             std::string logText = "@log_die_old@", die = "die", wood = "wood", evt = "evt";
             ct->addTaskSetHint(h);
             ct->addTaskResetHint();
             luaAddTaskWalkToLiveObject(ct, animal.get(), walk, false);
             luaAddTaskBindDonkey(ct, animal->getUID(), false);
             luaAddTaskKill(ct, animal->getUID(), 5, 0);
             ct->addTaskHeal(10);
             ct->addTaskStudy(3);
             ct->addTaskEat(10, bread);
             ct->addTaskEquip(axe);
             ct->addTaskBuff(feast);
             ct->addTaskFollow(walk);
             ct->addTaskWait(100);
             ct->addTaskStand(100);
             ct->addTaskWork(100, work, saw);
             ct->addTaskRotate(D3DXVECTOR2(0, 1));
             ct->addTaskWalkTo(D3DXVECTOR3(25, 0, 20), walk, 1, 3);
             ct->addTaskPlayAnimation(walk, true);
             ct->addTaskPlayAnimationOnce(walk, step);
             ct->addTaskExit();
             ct->addTaskEnter(b);
             ct->addTaskDie(logText, die);
             ct->addTaskRemoveResourceFromBuilding(b, wood, 1);
             ct->addTaskAddResourceToBuilding(b, wood, 1);
             ct->addTaskReservePlantCell(b, 0, false);
             ct->addTaskReserveLiveObject(animal.get(), false);
             ct->addTaskBuildResourceReservation(b, wood, 1);
             ct->addTaskCreateResource(wood, D3DXVECTOR2(22, 21));
             ct->addTaskCallEvent(b, evt, 1, 2);
             ct->addTaskRepair(b, 5);
             ct->addTaskConstruct(b, 5);
             ct->addTaskDepositInventory(b, wood, 1);
             ct->addTaskRetrieveFromStorage(b->getUID(), wood, 1);
             ct->addTaskHeating(b);
             ct->addTaskMineResource(nullptr, b);
             ct->addTaskPickResource(nullptr);
             return show(ct->getTasksCount()) + sameTasks();
         }},
        // the map
        {"return m:changeProfession('hunter', 1, nil)", [&] { return show(m->changeProfession("hunter", 1, nullptr)) + "|hunter"; }},
        {"return tolua.type(m:spawnAnimal('grazer', D3DXVECTOR3(30, 0, 30), 2)), tolua.type(m:spawnHuman('Walker', D3DXVECTOR3(30, 0, 31), true, 20))",
         [&] { return kind.luaClass + "|" + walker.luaClass; }},
        {"return m:createLiveObjectOnUpdate(1, 'grazer', true, 2, D3DXVECTOR3(30, 0, 30), nil, false)",
         [&] { return m->createLiveObjectOnUpdate(1, "grazer", true, 2, D3DXVECTOR3(30, 0, 30), 0, false); }},
        {"m:unreserveHolderTransportStorage(nil) return m:getHolderTransportStorage(nil), m:getStorageByUID(b:getUID()) == b, m:getStorageByUID(nil)",
         [&] { return std::string(m->luaGetHolderTransportStorage(0) ? "?" : "nil") + "|" + show(m->getStorageByUID(b->getUID()) == b) + "|nil"; }},
        {"m:refreshProfessionalCounts() return m:getProfessionalCount('hunter'), m:getUnemployedCount()",
         [&] { return show(m->getProfessionalCount("hunter")) + "|" + show(m->getUnemployedCount()); }},
        {"m:removeBuildingOnUpdate(nil) m:setLuaListeners(0, true) m:setLuaListeners(0, false) m:setLuaListeners(-1, true) return m:findFreeStable()",
         [&] { return std::string(m->findFreeStable() ? "?" : "nil"); }},
        {"local before = b:getResourceCount('meat') return m:createLootInBuilding('grazer', 2, b:getUID()), b:getResourceCount('meat') - before, "
         "m:createLoot(D3DXVECTOR2(30, 30), 'grazer', 1, nil, nil)",
         [&] { return std::string("grazer|0|grazer"); }},
        {"return m:chooseResourceToCreate(D3DXVECTOR2(-5, -5), 0)", [&] { return m->chooseResourceToCreate(D3DXVECTOR2(-5, -5), 0); }},
        {"return m:findNearestDangerEnemy(D3DXVECTOR3(20, 0, 20), 5), m:findEnemyStranger(c, D3DXVECTOR2(20, 20), 5), "
         "m:findMostDangerEnemy(c, D3DXVECTOR3(20, 0, 20), 5)",
         [&] {
             auto name = [](const void* found) { return std::string(found ? "object" : "nil"); };
             return name(m->findNearestDangerEnemy(D3DXVECTOR3(20, 0, 20), 5)) + "|" + name(m->findEnemyStranger(citizen.get(), D3DXVECTOR2(20, 20), 5)) +
                    "|" + name(m->findMostDangerEnemy(citizen.get(), D3DXVECTOR3(20, 0, 20), 5));
         }},
        {"local f = BuildingArea(D3DXVECTOR2(40, 40), D3DXVECTOR2(42, 40), D3DXVECTOR2(42, 42), D3DXVECTOR2(40, 42)) "
         "m:clearPlace(f) m:deleteSmallResources(f) m:deleteBigResources(f)",
         [&] { return std::string(); }},
        {"return m:findNearestResource(c, 1, 10, false), #m:findResourceSources(D3DXVECTOR2(20, 20), c, 1, 10)",
         [&] { return std::string(m->findNearestResource(citizen.get(), 1, 10, false) ? "object" : "nil") + "|0"; }},
        {"return m:createResourceOut(D3DXVECTOR2(-30, -30), 'wood', 2, nil), m:addResourceOutToFreeQueue(nil)", [&] { return std::string("wood"); }},
        {"local x, xn = m:addConstructedBuilding('hall', -40, -40, 0, 0, 0) local y, yn = m:addConstructedBuildingWithAngleNum('hall', -40, -40, 5, 0, 0) "
         "local z, zn = m:addBuilding('hall', -40, -40, 0) local w, wn = m:addSizebleBuilding('hall', -40, -40, -38, -38, 1) "
         "return x, xn, y, yn, z, zn, w, wn, m:addTerramorphingArea(9, -40, -40, 3, 3, 0, 1)",
         [&] { return std::string("nil|hall|nil|hall|nil|hall|nil|hall|nil"); }},
        {"return #m:findWorkers(D3DXVECTOR3(22, 0, 20), 10, nil), #m:findAnimals(D3DXVECTOR3(12, 0, 7), 10, nil), #m:findWorkBuildings(D3DXVECTOR2(20, 20), 10), "
         "#m:findBuildings(D3DXVECTOR2(20, 20), 10)",
         [&] {
             return show(static_cast<uint32_t>(m->findWorkers(D3DXVECTOR3(22, 0, 20), 10, nullptr).size())) + "|" +
                    show(static_cast<uint32_t>(m->findAnimals(D3DXVECTOR3(12, 0, 7), 10, nullptr).size())) + "|" +
                    show(static_cast<uint32_t>(m->findWorkBuildings(D3DXVECTOR2(20, 20), 10).size())) + "|" +
                    show(static_cast<uint32_t>(std::count_if(m->getBuildings().begin(), m->getBuildings().end(), [](const auto& one) {
                        const D3DXVECTOR2 d = one->getPos() - D3DXVECTOR2(20, 20);
                        return d.x * d.x + d.y * d.y <= 100.0f;
                    })));
         }},
        {"return m:getBarnsList(nil), m:findFood(c, 10), m:getNearestBuilding(c, D3DXVECTOR2(20, 20)) == b, "
         "m:getNearestWorkingBuilding(c, D3DXVECTOR2(20, 20)) ~= nil, m:getNearestTargetBuilding(c, D3DXVECTOR2(20, 20)) ~= nil",
         [&] {
             const D3DXVECTOR2 at20(20, 20);
             Human* h = citizen.get();
             return std::string(m->getBarnsList(0) ? "?" : "nil") + "|" + (m->findFood(h, 10) ? "?" : "nil") + "|" +
                    show(m->getNearestBuilding(h, at20) == b) + "|" + show(m->getNearestWorkingBuilding(h, at20) != nullptr) + "|" +
                    show(m->getNearestTargetBuilding(h, at20) != nullptr);
         }},
        {"local d, dn = m:getNearestBarnToDeposit(c, D3DXVECTOR2(20, 20), 'wood', 1, false, nil) "
         "local w, wn = m:getNearestBarnWithRes(c, D3DXVECTOR2(20, 20), 'wood', false, false, 10) "
         "return d == nil, dn, w == nil, wn, m:getRelaxationBuilding(c, D3DXVECTOR2(20, 20), 10) == nil",
         [&] {
             const D3DXVECTOR2 at20(20, 20);
             Human* h = citizen.get();
             return show(m->getNearestBarnToDeposit(h, at20, "wood", 1, nullptr, false) == nullptr) + "|wood|" +
                    show(m->getNearestBarnWithRes(h, at20, 10, "wood", false) == nullptr) + "|wood|" +
                    show(m->getRelaxationBuilding(h, at20, 10) == nullptr);
         }},
        {"return m:canBuild('hall', 20, 20, 0, 0, 0), m:relocateChild(nil, b)", [&] { return show(m->canBuild("hall", 20, 20, 0) == 0) + "|false"; }},
        {"m:addVisualUpdateBuilding(b:getUID()) m:addExpedition(b, 1000, 0) local h = m:getHouseDataCache(b) return tolua.type(h), h:getFood(), h:getWarm()",
         [&] { HouseDataCache* h = m->getHouseDataCache(b); return "HouseDataCache|" + show(h->getFood()) + "|" + show(h->getWarm()); }},
        {"return #m:getAnimals(), #m:getWorkers()",
         [&] { return show(static_cast<uint32_t>(m->getDomesticAnimals().size() + m->getWildAnimals().size())) + "|" + show(static_cast<uint32_t>(m->getHumans().size())); }},
        {"return m:fishing(D3DXVECTOR2(-5, -5))", [&] { return std::string("false"); }},
        {"local br = m:loadPrefab('box', D3DXVECTOR3(30, 0, 30)) m:setBrushTransform(br, b:getMatrix()) m:removeBrush(br) return tolua.type(br)",
         [&] { return std::string("BrushHandle"); }},
        {"m:deleteRoad(3, 3) return m:findRoad(3, 3), #m:sketchRoad(3, 3, 6, 3) > 0, m:createRoad('Road', -1, -1, -1, -1)",
         [&] { return std::string(m->luaFindRoad(3, 3) ? "?" : "nil") + "|true|Road"; }},
        {"m:setSunDir(D3DXVECTOR3(0, 2, 0)) return m:getSunDir()", [&] { return show(m->getSunDir()); }},
        {"return m:isNearWater(D3DXVECTOR2(20, 20), 3), m:findFarWayPoint(D3DXVECTOR3(20, 0, 20), D3DXVECTOR2(1, 0), 5), "
         "tolua.type(m:findNavmeshRandomPoint(D3DXVECTOR2(20, 20), 3, 0))",
         [&] { return show(m->luaIsNearWater(D3DXVECTOR2(20, 20), 3)) + "|" + show(m->findFarWayPoint(D3DXVECTOR3(20, 0, 20), D3DXVECTOR2(1, 0), 5)) + "|D3DXVECTOR3"; }},
        {"local p, n = m:addSharedPivot('Work_1', D3DXVECTOR3(12, 0, 10), D3DXVECTOR3(0, 0, 0)) local k = #m:getPivotsInRadius(D3DXVECTOR3(12, 0, 10), 1, 'Work') "
         "local r, rn = m:removeSharedPivot('Work_1', D3DXVECTOR3(12, 0, 10)) return p.name, n, k, r, rn, m:removeSharedPivot('Work_1', D3DXVECTOR3(12, 0, 10))",
         [&] { return std::string("Work_1|Work_1|1|true|Work_1|false|Work_1"); }},
        {"m:setCellType(3, 4, m:getCellType(3, 4)) return m:getCellType(3, 4)", [&] { return show(static_cast<uint32_t>(m->getCellType(3, 4))); }},
        {"local l, ln = m:isTechnologyLearned('ploughs') local s = m:setTechnologyLearned('ploughs') m:updateTechnologiesBonuses() return l, ln, s, m:isTechnologyLearned('ploughs')",
         [&] { return "false|ploughs|ploughs|" + show(m->isTechnologyLearned("ploughs")) + "|ploughs"; }},
        {"m:regConsumptionHeatMap(true) local e = m:isConsumptionHeatMapEnabled() m:regConsumptionHeatMap(false) m:refreshStatisticHeatMap('wood', 2) return e",
         [&] { return "true" + std::string(m->isConsumptionHeatMapEnabled() ? "|still enabled" : ""); }},
    };
    for (const auto& [chunk, native] : cases) {
        SCOPED_TRACE(chunk);
        const std::string answer = eval("(function() " + std::string(chunk) + " end)()");
        EXPECT_EQ(answer, native());
    }
    runScript("b, a, c, recipe, goods = nil, nil, nil, nil, nil collectgarbage('collect')");
    config->animalCfgs = oldKinds;
    config->humanCfgs = oldPeople;
}

// The user maps: a grid per name over the land, the same grid the map keeps, and an eleventh
// name is a Lua error the program survives.
TEST_F(ObjectBindingsTest, UserMapsAreTheMapsGridsAndAnEleventhIsALuaError) {
    runScript("m = getGameMap()");
    EXPECT_EQ(eval("tolua.type((m:createUserMap('heat'))), m:createUserMap('heat'):width()"),
              "Array2D<uint8_t>|" + show(static_cast<uint32_t>(map().getLandSize())));
    runScript("m:createUserMap('heat'):setValue(3, 2, 200)");
    const std::vector<uint8_t>* grid = map().getUserMap("heat");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ((*grid)[3 + 2 * map().getLandSize()], 200);
    EXPECT_EQ(eval("m:getUserMap('heat'):value(3, 2), m:getUserMap('cold')"), "200|nil|cold");
    const size_t held = map().getUserMapNames().size();
    runScript("for i = " + std::to_string(held + 1) + ", 10 do m:createUserMap('grid' .. i) end");
    EXPECT_EQ(map().getUserMapNames().size(), 10u);
    EXPECT_NE(eval("m:createUserMap('eleventh')").find("ERROR! Too map user maps [10], max 10"), std::string::npos);
    EXPECT_EQ(map().getUserMap("eleventh"), nullptr);
    EXPECT_EQ(eval("tolua.type((m:createUserMap('heat')))"), "Array2D<uint8_t>");
}

// Cells outside the land change nothing; digOut makes a square building a building site again.
TEST_F(ObjectBindingsTest, OutsideTheLandNothingChangesAndDigOutMakesABuildingSite) {
    std::shared_ptr<LiveTestBuilding> house = makeHouse(20.0f, 20.0f, &hall);
    setGlobal("b", house.get(), "Building");
    runScript("m = getGameMap()");
    EXPECT_EQ(eval("m:setTerrainHeight(-1, -1, 5), m:refreshCellPassability(-1, -1), m:getTerrainHeight(-1, -1)"), "nil|nil|-10");
    // The map script's pavement answers that the dig-out's terrain step asks: flat ground.
    runScript("function GameMap:hasPavement(x, y) return false end "
              "function GameMap:getPavementEdgeStatus(x, y, dx, dy) return 0 end "
              "function GameMap:getPavementCornerHeight(x, y, dx, dy) return 0 end "
              "function GameMap:getPavementHeight(x, y) return 0 end "
              "function GameMap:getPavementOrTerrainHeight(x, y) return 0 end "
              "function GameMap:getPavementOrTerrainHeightForCenter(x, y) return 0 end");
    runScript("b:digOut()");
    // The site is a building site again (its shaped ground hands it back to the builders).
    EXPECT_NE(house->getState(), static_cast<unsigned>(BUILDING_BUILT));
    EXPECT_TRUE(house->isBuildNow());
    runScript("b = nil");
}

// A field of a copy the collector owns (a pivot returned by value) keeps the copy alive while
// the script keeps the field, and still reads and writes the copy.
TEST_F(ObjectBindingsTest, AFieldKeptAfterItsCopyIsDroppedStillReadsTheCopy) {
    std::shared_ptr<LiveTestBuilding> house = makeHouse(20.0f, 20.0f, &hall);
    setGlobal("b", house.get(), "Building");
    runScript("local p = b:addPivot('door', D3DXVECTOR3(20, 0, 21), D3DXVECTOR3(0, 0, 1), false) "
              "v = p.pos p = nil s = b:getPivot('door').size "
              "g = b:getPivot('door') w = g.pos w.y = 7 collectgarbage('collect') collectgarbage('collect')");
    EXPECT_EQ(eval("v.x, v.z, s.x, g.pos.y, w == g.pos"), "20|21|0|7|true");
    runScript("v, s, w, g, b = nil, nil, nil, nil, nil");
}

// A script's wrong name, kind or animation is a Lua error with the native log text; the
// program goes on and the object is as it was.
TEST_F(ObjectBindingsTest, AnUnknownNameIsALuaErrorAndChangesNothing) {
    std::shared_ptr<LiveTestBuilding> house = makeHouse(20.0f, 20.0f, &hall);
    const AnimalConfig kind = makeKind("grazer", "Grazer", false);
    std::shared_ptr<Animal> animal = makeAnimal(kind, 12.0f, 7.0f, 5, true);
    std::shared_ptr<Human> citizen = makeCitizen(nullptr, 22.0f, 20.0f);
    setGlobal("b", house.get(), "Building");
    setGlobal("a", animal.get(), "Animal");
    setGlobal("c", citizen.get(), "Human");
    runScript("m = getGameMap()");
    // A record, so that the flow query asks the building's script.
    GameStatistics* statistics = GameStatistics::getInstance();
    statistics->addRecord(house->getUID(), statistics->getResourceId("wood"), 0, 3, 3, 0);
    const std::pair<const char*, const char*> cases[] = {
        {"b:addBuff('nosuch')", "buff not found [nosuch]"},
        {"a:addBuff('nosuch')", "buff not found [nosuch]"},
        {"c:setResourceCount('nosuch', 1)", "resource not found [nosuch]"},
        {"ResourceStorage.setResourceCount(c, 'nosuch', 1)", "resource not found [nosuch]"},
        {"ResourceStorage.setResourceCount(a, 'nosuch', 1)", "resource not found [nosuch]"},
        {"c:depositResource('nosuch', 1)", "resource not found [nosuch]"},
        {"a:canDepositResource('nosuch', 1)", "resource not found [nosuch]"},
        {"a:playAnim('nosuch', true)", "No animation named [nosuch"},
        {"a:playAnimOnce('nosuch')", "No animation named [nosuch"},
        {"c:playAnim('walk', true)", "No skeleton to play animation [walk]"},
        {"c:changePrefab('body')", "No skeleton to change the prefab [body]"},
        {"c:attachModel('hat', 'hat')", "No skeleton to attach the model [hat]"},
        {"a:getAnimations('nosuch')", "ERROR! No animations [nosuch"},
        {"m:addNewResource(D3DXVECTOR2(20, 20), 'nosuch')", "resource source not found [nosuch]"},
        {"m:addNewResource(D3DXVECTOR2(20, 20), 'nosuch', 0, 1)", "resource source not found [nosuch]"},
        {"m:spawnHuman('nosuch', D3DXVECTOR3(20, 0, 20), true, 20)", "human not found [nosuch]"},
        {"m:spawnAnimal('nosuch', D3DXVECTOR3(20, 0, 20), 2)", "animal not found [nosuch]"},
        {"getAnimalCfg('nosuch')", "animal not found [nosuch]"},
        {"getResourceSourceCfg('nosuch')", "resource source not found [nosuch]"},
        {"getDiseaseCfg('nosuch')", "disease not found [nosuch]"},
        {"getResourceCfg('nosuch')", "resource not found [nosuch]"},
        {"getCraftConfig('nosuch')", "craft not found [nosuch]"},
        {"getResourceLocalizeKey('nosuch')", "resource not found [nosuch]"},
        {"a:initSkeleton('nosuch')", "Can't create new skeletal nosuch"},
        {"c:doScipt('nosuch')", "no nosuch function"},
        {"c:playerTakeResource(0, 'nosuch', 1, false)", "resource not found [nosuch]"},
        {"c:setDressType('nosuch')", "resource not found [nosuch]"},
        {"c:setToolType('nosuch')", "resource not found [nosuch]"},
        {"TaskScript(c, 'nosuch')", "no object [nosuch]"},
        {"TaskScript:new(c, 'nosuch')", "no object [nosuch]"},
        {"drawBuildingStatistic(b, 10, 'nosuch', 'nosuch', true)", "no getFilterSequence function"},
        {"getSignificantResStats(b, true)", "no isConsume function"},
        {"getSignificantResStats(nil, false)", "no object"},
    };
    const size_t buildings = map().getBuildings().size(), citizens = map().getHumans().size();
    const std::string skeleton = animal->getSkeletonName();
    for (const auto& [chunk, text] : cases) {
        SCOPED_TRACE(chunk);
        const std::string answer = eval(chunk);
        EXPECT_EQ(answer.rfind("error: ", 0), 0u) << answer;
        EXPECT_NE(answer.find(text), std::string::npos) << answer;
    }
    EXPECT_EQ(house->animalCfg, nullptr);
    EXPECT_FALSE(house->haveBuff("nosuch"));
    EXPECT_TRUE(citizen->isStorageEmpty());
    EXPECT_EQ(map().getBuildings().size(), buildings);
    EXPECT_EQ(map().getHumans().size(), citizens);
    EXPECT_EQ(animal->getSkeletonName(), skeleton);
    EXPECT_EQ(citizen->getDressType(), "default_dress");
    // Known names still pass.
    EXPECT_EQ(eval("a:getAnimations('walk')[1]"), "walk");
    // The citizen's setters hand their text back; an id 0 is nil both ways; a visit house
    // answers nothing; study is loud unless told otherwise.
    EXPECT_EQ(eval("c:setWorkRole('builder'), c:attachTool(''), select('#', c:setVisitHouse(nil))"), "builder||0");
    EXPECT_EQ(eval("(function() c:setTargetUID(nil) local none = c:getTargetUID() c:setTargetUID(7) "
                   "return none, c:getTargetUID() end)()"),
              "nil|7");
    EXPECT_EQ(eval("select('#', c:study(0))"), "0");
    EXPECT_EQ(eval("a:playAnim('idle', true)"), "idle");
    EXPECT_EQ(eval("ResourceStorage.setResourceCount(c, 'clay', 2), c:getResourceCount('clay')"), "clay|2|clay");
    statistics->removeObject(house->getUID());
    runScript("b, a, c = nil, nil, nil");
}

// An animal name that no configuration has (a mod's building script, say) is logged with the
// script's line and leaves the building without animals; the script goes on.
TEST_F(ObjectBindingsTest, AnUnknownAnimalConfigurationIsLoggedAndTheScriptGoesOn) {
    openLogFile();
    std::shared_ptr<LiveTestBuilding> house = makeHouse(20.0f, 20.0f, &hall);
    AnimalCfgs kinds{{"grazer", makeKind("grazer", "Grazer", false)}};
    AnimalCfgs* const oldKinds = std::exchange(GameConfig::getInstance()->animalCfgs, &kinds);
    setGlobal("b", house.get(), "Building");
    const struct {
        const char* chunk;
        const char* answer;
        const char* logged;
    } cases[] = {
        {"b:setAnimalCfg('nosuch'), 1", "nosuch|1", "setAnimalCfg('nosuch'): no such animal configuration"},
        {"b:setAnimalCfg(''), 1", "|1", "setAnimalCfg(''): no such animal configuration"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chunk);
        EXPECT_EQ(eval(c.chunk), c.answer);
        EXPECT_TRUE(testsupport::logContains(c.logged));
        EXPECT_TRUE(testsupport::logContains("Error animal config in building: hall"));
        EXPECT_EQ(house->animalCfg, nullptr);
    }
    // A known name still sets it, and an unknown one afterwards takes it away again.
    EXPECT_EQ(eval("b:setAnimalCfg('grazer'), b:getAnimalCfg():getName()"), "grazer|grazer");
    EXPECT_EQ(eval("b:setAnimalCfg('nosuch')"), "nosuch");
    EXPECT_EQ(house->animalCfg, nullptr);
    runScript("b = nil");
    GameConfig::getInstance()->animalCfgs = oldKinds;
}

// A nil building names the member as scripts call it; the const members take a building
// pushed const.
TEST_F(ObjectBindingsTest, SelfErrorsNameTheScriptMemberAndConstMembersTakeAConstBuilding) {
    const std::pair<const char*, const char*> calls[] = {
        {"build(nil, 1)", "build"},
        {"getWorker(nil, 0)", "getWorker"},
        {"getVisitor(nil, 0)", "getVisitor"},
        {"getAnimal(nil, 0)", "getAnimal"},
        {"setStorageCapacity(nil, 1)", "setStorageCapacity"},
        {"setStatistic(nil, 'wood', 1)", "setStatistic"},
        {"refreshResStatistic(nil, 'wood')", "refreshResStatistic"},
        {"getDoorPosition(nil)", "getDoorPosition"},
        {"getPos3D(nil)", "getPos3D"},
        {"logUI(nil, 'x', 1, 0)", "logUI"},
        {"Building__getPivots(nil, 'Work')", "Building::getPivots"},
    };
    for (const auto& [call, name] : calls) {
        SCOPED_TRACE(call);
        const std::string answer = eval("pcall(function() return Building." + std::string(call) + " end)");
        EXPECT_NE(answer.find("invalid 'self' in function '" + std::string(name) + "'"), std::string::npos) << answer;
    }
    std::shared_ptr<LiveTestBuilding> house = makeHouse(20.0f, 20.0f, &hall);
    std::shared_ptr<Human> citizen = makeCitizen(nullptr, 22.0f, 20.0f);
    setGlobal("cb", house.get(), "const Building");
    setGlobal("c", citizen.get(), "Human");
    const D3DXVECTOR3 position = house->getPos3D();
    EXPECT_EQ(eval("cb:getPos3D()"), eval("D3DXVECTOR3(" + std::to_string(position.x) + ", " +
                                          std::to_string(position.y) + ", " + std::to_string(position.z) + ")"));
    EXPECT_EQ(eval("cb:logUI('@x@', LOG_DEBUG, LOG_COLOR_NORMAL)"), "@x@");
    EXPECT_EQ(eval("select(2, cb:getFreeWorkerPivot('Work', c)), tolua.type((cb:getFreeWorkerPivot('Work', c)))"),
              "Work|Pivot");
    runScript("cb, c = nil, nil collectgarbage('collect')");
}

// A citizen a script keeps after the native side freed it is an invalid receiver: a script
// error, never a read of freed memory.
TEST_F(ObjectBindingsTest, AnObjectKeptByAScriptAfterItIsFreedIsAnInvalidSelf) {
    std::shared_ptr<Human> citizen = makeCitizen(nullptr, 22.0f, 20.0f);
    setGlobal("kept", citizen.get(), "Human");
    EXPECT_EQ(eval("kept:getUID() == " + std::to_string(citizen->getUID())), "true");
    citizen.reset();
    for (const char* call : {"getUID", "isTeen"}) {
        SCOPED_TRACE(call);
        const std::string answer = eval("pcall(function() return kept:" + std::string(call) + "() end)");
        EXPECT_NE(answer.find("invalid 'self' in function '" + std::string(call) + "'"), std::string::npos)
            << answer;
    }
    runScript("kept = nil collectgarbage('collect')");
}

// So are the area and the plant cells of a building a script keeps after the building is
// freed: reading, writing or asking them is a script error, never a touch of freed memory.
TEST_F(ObjectBindingsTest, AnAreaOrCellKeptByAScriptAfterItsBuildingIsFreedIsAnInvalidSelf) {
    auto house = std::make_shared<LiveTestBuilding>(&hall);
    house->setCellArea(20, 21, 22, 23);
    house->plantCells.emplace_back(D3DXVECTOR2(20.5f, 21.5f));
    setGlobal("b", house.get(), "Building");
    runScript("kept, cell = b:getArea(), b:GetPlantCell(0) b = nil collectgarbage('collect')");
    EXPECT_EQ(eval("kept.x0, kept.y1, kept:containCell(21, 22), cell:getPos().x"), "20|23|true|20.5");
    house.reset();
    const std::pair<const char*, const char*> uses[] = {
        {"kept.x0", "invalid 'self' in accessing variable 'x0'"},
        {"kept.y1 = 4", "invalid 'self' in accessing variable 'y1'"},
        {"kept:containCell(21, 22)", "invalid 'self' in function 'containCell'"},
        {"cell:getPos()", "invalid 'self' in function 'getPos'"},
        {"cell:setReserve(true)", "invalid 'self' in function 'setReserve'"},
    };
    for (const auto& [use, error] : uses) {
        SCOPED_TRACE(use);
        const std::string answer = eval(std::string("pcall(function() ") + (std::strchr(use, '=') ? "" : "return ") +
                                        use + " end)");
        EXPECT_NE(answer.find(error), std::string::npos) << answer;
    }
    runScript("kept, cell = nil, nil collectgarbage('collect')");
}

// Only the map's look-ups by id, its road and user-map finds, its technology reads and its
// landscape test take a const map; every other member names the plain map as its receiver.
// The building's icon test takes a const building, its field and expedition reads do not.
TEST_F(ObjectBindingsTest, ReceiversAreConstExactlyWhereTheMemberTablesSay) {
    const std::set<std::string> constMembers = {
        "haveStrangers", "getWorker",            "getLiveObject", "getHuman",           "getAnimal",
        "getBuilding",   "findRoad",             "isLandscapeAvailable", "getUserMap", "isTechnologyLearned",
        "getTechnologiesBonus"};
    std::istringstream words(mapMembers);
    std::string member;
    while (words >> member) {
        SCOPED_TRACE(member);
        const std::string receiver = constMembers.count(member) ? "const GameMap" : "GameMap";
        const std::string answer = eval("pcall(function() return GameMap." + member + "(D3DXVECTOR2(1, 2)) end)");
        EXPECT_NE(answer.find("argument #1 is 'D3DXVECTOR2'; '" + receiver + "' expected."), std::string::npos)
            << answer;
    }
    const std::pair<const char*, const char*> others[] = {
        {"Building.isIconVisible", "const Building"}, {"Building.getGrowShare", "Building"},
        {"Building.getCellByPos", "Building"},        {"Building.getExpeditionEndText", "Building"},
        {"Building.getCurResourceCount", "Building"}, {"Building.getMaxResourceCount", "Building"},
        {"Building.useRealTimeAnimation", "Building"}, {"LiveObject.getSkeleton", "LiveObject"},
    };
    for (const auto& [call, receiver] : others) {
        SCOPED_TRACE(call);
        const std::string answer = eval("pcall(function() return " + std::string(call) + "(D3DXVECTOR2(1, 2), 0) end)");
        EXPECT_NE(answer.find("argument #1 is 'D3DXVECTOR2'; '" + std::string(receiver) + "' expected."),
                  std::string::npos)
            << answer;
    }
}

// A spawn at a position the map cannot place (no number, far off the map) answers nil with a
// line naming the call, the kind and the position; a good position still spawns.
TEST_F(ObjectBindingsTest, ASpawnTheMapCannotPlaceIsNilWithALogLine) {
    AnimalCfgs kinds{{"grazer", makeKind("grazer", "Grazer", false)}};
    HumanCfgs people{{"Walker", walker}};
    GameConfig* config = GameConfig::getInstance();
    AnimalCfgs* const oldKinds = std::exchange(config->animalCfgs, &kinds);
    HumanCfgs* const oldPeople = std::exchange(config->humanCfgs, &people);
    runScript("m = getGameMap()");
    const std::pair<const char*, const char*> cases[] = {
        {"m:spawnHuman('Walker', D3DXVECTOR3(0/0, 0, 0/0), true, 20)", "GameMap.spawnHuman: [Walker] not placed at [-nan, 0, -nan]"},
        {"m:spawnHuman('Walker', D3DXVECTOR3(1e30, 0, -1e30), true, 20)", "GameMap.spawnHuman: [Walker] not placed at [1e+30, 0, -1e+30]"},
        {"m:spawnAnimal('grazer', D3DXVECTOR3(0/0, 0, 5), 2)", "GameMap.spawnAnimal: [grazer] not placed at [-nan, 0, 5]"},
    };
    for (const auto& [call, line] : cases) {
        SCOPED_TRACE(call);
        EXPECT_EQ(eval(call), "nil");
        EXPECT_NE(test::readFile("log.log").find(line), std::string::npos);
    }
    EXPECT_EQ(eval("tolua.type(m:spawnHuman('Walker', D3DXVECTOR3(30, 0, 31), true, 20)), "
                   "tolua.type(m:spawnAnimal('grazer', D3DXVECTOR3(30, 0, 30), 2))"),
              "Walker|Grazer");
    config->animalCfgs = oldKinds;
    config->humanCfgs = oldPeople;
}

// A text the native operation takes by value is not handed back; an in/out text is, once.
TEST_F(ObjectBindingsTest, TextArgumentsComeBackOnlyWhereTheTablesSay) {
    std::shared_ptr<LiveTestBuilding> house = makeHouse(20.0f, 20.0f, &hall);
    setGlobal("h", house.get(), "Building");
    const std::pair<const char*, const char*> cases[] = {
        {"getGameMap():getProfessionalCount('builder')", "1"},
        {"getGameMap():getPivotsInRadius(D3DXVECTOR3(0, 0, 0), 1, 'Work')", "1"},
        {"h:setFunctionActive('noSuchCallback', true)", "1"},
        {"h:setFunctionActive(5, true)", "1"},
        {"h:setPlantType('')", "1"},
        {"h:retrieveResource('wood', 0)", "2"},
    };
    for (const auto& [call, count] : cases) {
        SCOPED_TRACE(call);
        EXPECT_EQ(eval(std::string("select('#', ") + call + ")"), count);
    }
    // The name form is tried first: a number there names no callback.
    EXPECT_EQ(eval("h:setFunctionActive(5, true), select(1, h:setPlantType(''))"), "false|");
    runScript("h = nil collectgarbage('collect')");
}

// The storage's list calls take the configuration's resource maps; a Lua table or nil is
// refused by the argument check and changes nothing.
TEST_F(ObjectBindingsTest, StorageListsAreTheConfigurationsResourceMaps) {
    hall.buildResources = {{"wood", 3}, {"stone", 2}};
    std::shared_ptr<LiveTestBuilding> house = makeHouse(20.0f, 20.0f, &hall);
    house->setCapacity(100);
    setGlobal("b", house.get(), "Building");
    runScript("r = b:getDescription().buildResources");
    EXPECT_EQ(eval("b:canDeposit(r)"), show(house->canDeposit(hall.buildResources)));
    EXPECT_EQ(eval("b:deposit(r)"), "true");
    EXPECT_EQ(house->getResourceCount("wood"), 3u);
    EXPECT_EQ(house->getResourceCount("stone"), 2u);
    EXPECT_EQ(eval("b:canRetrieve(r), b:retrieve(r), b:retrieve(r)"), "true|true|false");
    EXPECT_EQ(house->getResourceCount("wood"), 0u);
    const std::pair<const char*, const char*> refused[] = {
        {"b:deposit({wood = 1})", "argument #2 is 'table'; 'const std::map<std::string,uint32_t>' expected"},
        {"b:canDeposit(nil)", "argument #2 is 'nil'; 'value' expected"},
        {"ResourceStorage.retrieve(b, {wood = 1})", "'const std::map<std::string,uint32_t>' expected"},
    };
    for (const auto& [chunk, expected] : refused) {
        SCOPED_TRACE(chunk);
        const std::string answer = eval(chunk);
        EXPECT_NE(answer.find(expected), std::string::npos) << answer;
    }
    EXPECT_EQ(house->getResourceCount("wood"), 0u);
    runScript("b, r = nil, nil");
}

// canBuild takes a size (0 x 0: the configuration's footprint) and answers a boolean with the
// name; createBuilding needs its id (nil is 0) and takes a save node in its long form.
TEST_F(ObjectBindingsTest, CanBuildAndCreateBuildingTakeTheirScriptForms) {
    ASSERT_TRUE(GameConfig::getInstance()->hasBuildingCfg("House"));
    // Dry land: a sizable place refuses cells at height 0.
    testsupport::setLandHeights(64, std::vector<float>(64 * 64, 2.5f));
    testsupport::buildOpenNavigation();
    runScript("m = getGameMap()");
    EXPECT_EQ(eval("m:canBuild('House', 30, 30, 1, 0, 0)"), show(map().canBuild("House", 30, 30, 1) == 0) + "|House");
    const std::pair<const char*, const char*> places[] = {
        {"m:canBuild('House', 30, 30, 0, 3, 2)", "true|House"},
        {"m:canBuild('House', 30, 30, 0, -1, 2)", "false|House"},
        {"m:canBuild('House', 63, 30, 0, 3, 2)", "false|House"},
        // Near the integer limits the rectangle is off the land, not wrapped around.
        {"m:canBuild('House', 2147483647, 30, 0, 3, 2)", "false|House"},
        {"m:canBuild('House', 30, -2147483648, 0, 3, 2)", "false|House"},
        {"m:canBuild('nosuch', 30, 30, 0, 0, 0)", "false|nosuch"},
        {"m:createBuilding('House', -30.5, 30.5, 0, 0, 0, nil, nil)", "nil|House"},
    };
    for (const auto& [chunk, answer] : places)
        EXPECT_EQ(eval(chunk), answer) << chunk;
    EXPECT_NE(eval("m:createBuilding('House', 30.5, 30.5, 0, 0, 0, nil)").find("argument #9"), std::string::npos);
    EXPECT_NE(eval("m:createBuilding('House', 30.5, 30.5, nil, 0, 0, nil, nil)").find("argument #5"), std::string::npos);
    // The long form takes a save node (here off the land: no building, no argument error).
    pugi::xml_document document;
    pugi::xml_node node = document.append_child("b");
    setGlobal("node", &node, "pugi::xml_node");
    EXPECT_EQ(eval("m:createBuilding('House', -40.5, 40.5, 0, 0, 0, nil, 4321, node, 0)"), "nil|House");
    EXPECT_NE(eval("m:createBuilding('House', -40.5, 40.5, 0, 0, 0, nil, 4321, 7)").find("argument #10"), std::string::npos);
    runScript("node = nil");
}

} // namespace objectbindingstest
