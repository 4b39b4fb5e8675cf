// Scripts reach every member of the building, living-object and map classes on a small live
// world, and the answers match the native calls.
#include "tests/game/world/LiveWorldTestSupport.h"

#include <game/script/CheckedCalls.h>

#include <cstdio>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>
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
        {"#b:Building__getPivots(''), b:getResourceLimit('wood')", [&] { return show(static_cast<uint32_t>(b->getPivotReferences("").size())) + "|" + show(b->getResourceLimit("wood")) + "|wood"; }},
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

} // namespace objectbindingstest
