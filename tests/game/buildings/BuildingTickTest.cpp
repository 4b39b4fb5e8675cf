// The building's tick: worker limits and the dismissal of surplus workers, the occupants'
// sets and their notifications, the periodic callbacks and their timers, the worker dispatch
// with its back-off, the builders' release, heating fuel and the built-in status icons.
#include "tests/support/BuildingTickTestSupport.h"

#include <game/config/ConfigDifficult.h>
#include <game/config/ResourceConfig.h>
#include <game/world/IconsObject.h>
#include <game/world/ResourceOut.h>

#include <pugixml.hpp>

using namespace QNL;
using namespace QNL::ticktest;

namespace {

TEST_F(BuildingTickTest, theMaximumFollowsStateUpgradeAndTerraformingCells) {
    BuildingConfig upgraded = shop;
    upgraded.name = "BigShop";
    upgraded.buildersMax = 7;
    BuildingConfig idle = shop;
    idle.workersMax = 0;
    auto site = makeBuilding(&shop, 10, 10, BUILDING_CONSTRUCTION);
    EXPECT_EQ(site->getGlobalMaxWorkerCount(), 3u);
    site->setState(BUILDING_BUILT);
    EXPECT_EQ(site->getGlobalMaxWorkerCount(), 4u);
    // An upgrade under way takes the upgrade's builders; without an upgrade its own.
    site->setState(BUILDING_CONSTRUCTION);
    site->setFlag(UPGRADING);
    EXPECT_EQ(site->getGlobalMaxWorkerCount(), 3u);
    site->upgradeConfig = &upgraded;
    EXPECT_EQ(site->getGlobalMaxWorkerCount(), 7u);
    // No lower bound for a configured building.
    EXPECT_EQ(makeBuilding(&idle, 20, 10, BUILDING_BUILT)->getGlobalMaxWorkerCount(), 0u);
    // A terraforming area: its cells per builder, at least 1.
    GameParams& params = GameConfig::getInstance()->params;
    const auto perBuilder = std::find(GameParams::uintNames.begin(), GameParams::uintNames.end(),
                                      "terramorphingCellsPerBuilder");
    ASSERT_NE(perBuilder, GameParams::uintNames.end());
    params.uintValues[static_cast<size_t>(perBuilder - GameParams::uintNames.begin())] = 3;
    auto area = std::make_shared<Building>(nullptr, D3DXVECTOR2(30, 30), 0, 4, 2, 0.0f);
    EXPECT_EQ(area->getGlobalMaxWorkerCount(), 2u);
    auto small = std::make_shared<Building>(nullptr, D3DXVECTOR2(40, 30), 0, 1, 1, 0.0f);
    EXPECT_EQ(small->getGlobalMaxWorkerCount(), 1u);
}

TEST_F(BuildingTickTest, loweringThePlacesSendsTheFirstWorkersAwayOneByOne) {
    auto building = makeBuilding(&shop, 10, 10, BUILDING_BUILT);
    std::vector<std::shared_ptr<Human>> citizens;
    for (int i = 0; i < 4; ++i) {
        citizens.push_back(makeCitizen(12.0f + i, 12.0f));
        citizens.back()->setWorkHouse(building.get());
    }
    building->setEventNotifications(true);
    runScript("notes = {}");
    building->setMaxWorkerCount(5);
    EXPECT_EQ(building->getMaxWorkerCount(), 4u);
    EXPECT_TRUE(list("notes").empty());

    building->setMaxWorkerCount(2);
    EXPECT_EQ(building->getMaxWorkerCount(), 2u);
    EXPECT_EQ(building->getWorkerCount(), 2u);
    // Each dismissal: the citizen's own leave, then the loop's notice; then the places.
    const std::vector<std::string> notes = list("notes");
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.back(), "onMaxWorkersChange");
    EXPECT_EQ(std::count(notes.begin(), notes.end(), "onMaxWorkersChange"), 1);
    EXPECT_EQ(std::count(notes.begin(), notes.end(), "onWorkersChange"), 4);
    int kept = 0;
    for (const auto& citizen : citizens)
        kept += citizen->getWorkHouse() == building.get() ? 1 : 0;
    EXPECT_EQ(kept, 2);
}

TEST_F(BuildingTickTest, visitorsNeedABuiltUnburntBuildingWithRoom) {
    auto site = makeBuilding(&shop, 10, 10, BUILDING_CONSTRUCTION);
    auto shopBuilt = makeBuilding(&shop, 20, 10, BUILDING_BUILT);
    auto a = makeCitizen(11, 11), b = makeCitizen(12, 11), c = makeCitizen(13, 11);
    shopBuilt->setEventNotifications(true);
    runScript("notes = {}");
    EXPECT_FALSE(site->addVisitor(a.get()));
    EXPECT_TRUE(a->setVisitHouse(shopBuilt.get()));
    EXPECT_TRUE(shopBuilt->addVisitor(b.get()));
    EXPECT_FALSE(shopBuilt->addVisitor(c.get()));
    EXPECT_EQ(list("notes"), (std::vector<std::string>{"onVisitorsChange", "onVisitorsChange"}));
    shopBuilt->removeVisitor(b.get());
    shopBuilt->setFlag(BURNING);
    EXPECT_FALSE(shopBuilt->addVisitor(c.get()));
    EXPECT_FALSE(shopBuilt->addVisitor(nullptr));
}

TEST_F(BuildingTickTest, theLastWorkerLeavingEmptiesTheVisitorsFirst) {
    auto building = makeBuilding(&shop, 10, 10, BUILDING_BUILT);
    auto staff = makeCitizen(11, 11), guest = makeCitizen(12, 11);
    staff->setWorkHouse(building.get());
    ASSERT_TRUE(guest->setVisitHouse(building.get()));
    building->setEventNotifications(true);
    runScript("notes = {}");
    staff->dropWorkHouse();
    EXPECT_EQ(list("notes"), (std::vector<std::string>{"onVisitorsChange", "onWorkersChange"}));
    EXPECT_EQ(building->getVisitorCount(), 0u);
    EXPECT_EQ(guest->getVisitHouse(), nullptr);
}

TEST_F(BuildingTickTest, gettersSkipTheDeadAndAnExpectedChildCountsTwice) {
    auto house = makeBuilding(&shop, 10, 10, BUILDING_BUILT);
    auto a = makeCitizen(11, 11), b = makeCitizen(12, 11), c = makeCitizen(13, 11);
    for (auto* citizen : {a.get(), b.get(), c.get()})
        house->addWorker(citizen);
    b->setChildbearingChance(50);
    b->setChildbearingTimer(1000);
    EXPECT_EQ(house->getLivingCount(), 4u);
    EXPECT_EQ(house->getWorker(3), nullptr);
    // The first member in set order dies: it stays counted until the tick's purge, and the
    // getter hands out nothing for it.
    const LiveObject* first = house->getWorker(0).get();
    ASSERT_NE(first, nullptr);
    for (auto* holder : {&a, &b, &c})
        if (holder->get() == first)
            holder->reset();
    EXPECT_EQ(house->getWorker(0), nullptr);
    EXPECT_EQ(house->getWorkerCount(), 3u);
    house->setEventNotifications(true);
    runScript("notes = {}");
    house->update(10, 0);
    EXPECT_EQ(house->getWorkerCount(), 2u);
    const std::vector<std::string> notes = list("notes");
    EXPECT_EQ(std::count(notes.begin(), notes.end(), "onWorkersChange"), 1);
}

TEST_F(BuildingTickTest, membersComeInTheOrderOfTheirIdsWhateverTheirAddresses) {
    auto house = makeBuilding(&shop, 10, 10, BUILDING_BUILT);
    std::shared_ptr<Human> lower = makeCitizen(11, 11), higher = makeCitizen(12, 11);
    if (higher.owner_before(lower))
        std::swap(lower, higher);
    // The ids disagree with the addresses on the order: the one at the higher address has
    // the lower id.
    pugi::xml_document document;
    pugi::xml_node first = document.append_child("first"), second = document.append_child("second");
    first.append_attribute("u") = 100;
    second.append_attribute("u") = 200;
    higher->BaseObject::load(first);
    lower->BaseObject::load(second);
    house->addWorker(lower.get());
    house->addWorker(higher.get());
    house->addWorker(lower.get()); // a member already: nothing changes
    ASSERT_EQ(house->getWorkerCount(), 2u);
    EXPECT_EQ(house->getWorker(0).get(), higher.get());
    EXPECT_EQ(house->getWorker(1).get(), lower.get());
    house->removeWorker(higher.get());
    EXPECT_EQ(house->getWorkerCount(), 1u);
    EXPECT_EQ(house->getWorker(0).get(), lower.get());
}

TEST_F(BuildingTickTest, aDoorIsNeededToEnterAndChildrenAreHidden) {
    BuildingConfig shed = shop;
    shed.haveDoor = false;
    auto noDoor = makeBuilding(&shed, 10, 10, BUILDING_BUILT);
    auto house = makeBuilding(&shop, 20, 10, BUILDING_BUILT);
    auto adult = makeCitizen(11, 11), child = makeCitizen(12, 11, 3);
    EXPECT_FALSE(noDoor->enter(adult.get()));
    EXPECT_TRUE(house->enter(adult.get()));
    EXPECT_TRUE(adult->isVisible());
    EXPECT_TRUE(house->enter(child.get()));
    EXPECT_FALSE(child->isVisible());
    EXPECT_EQ(house->getInsideCount(), 2u);
    EXPECT_EQ(child->getInsideBuilding(), house.get());
    house->exit(child.get());
    EXPECT_EQ(house->getInsideCount(), 1u);
}

TEST_F(BuildingTickTest, periodicCallbacksRunOnTheirTimers) {
    auto building = makeBuilding(&shop, 10, 10, BUILDING_BUILT);
    building->workTimer = building->iconTimer = building->updateTimer = building->timeoutTimer = 0;
    // A long step calls updateWork once and keeps the rest for the next tick.
    building->update(2500, 0);
    EXPECT_EQ(calls("Shop:updateWork"), 1);
    EXPECT_EQ(building->workTimer, 1500u);
    building->update(1, 0);
    EXPECT_EQ(calls("Shop:updateWork"), 2);
    // The icons restart from 0 after a refresh; update keeps its remainder.
    building->update(0, 1400);
    EXPECT_EQ(calls("Shop:updateIcons"), 1);
    EXPECT_EQ(building->iconTimer, 0u);
    EXPECT_EQ(calls("Shop:update"), 1);
    EXPECT_EQ(building->updateTimer, 400u);
    building->update(7498, 0);
    EXPECT_EQ(calls("Shop:onTimeout"), 0);
    building->update(1, 0);
    EXPECT_EQ(calls("Shop:onTimeout"), 1);
    // A callback switched off is skipped; indices past the table are refused.
    EXPECT_FALSE(building->setFunctionActive(22u, true));
    EXPECT_FALSE(building->setFunctionActive(std::string("noSuchCallback"), true));
    EXPECT_TRUE(building->setFunctionActive(std::string("onTimeout"), false));
    building->update(10000, 0);
    EXPECT_EQ(calls("Shop:onTimeout"), 1);
}

TEST_F(BuildingTickTest, resourceChangesAndWaterInDemolitionAreHandledOnTheNextTick) {
    auto building = makeBuilding(&shop, 10, 10, BUILDING_BUILT);
    building->setResourceCount("water", 5);
    building->update(10, 0);
    EXPECT_EQ(calls("Shop:onResourceChange"), 1);
    building->update(10, 0);
    EXPECT_EQ(calls("Shop:onResourceChange"), 1);
    EXPECT_EQ(building->getResourceCount("water"), 5u);
    building->setState(BUILDING_DEMOLITION);
    building->update(10, 0);
    EXPECT_EQ(building->getResourceCount("water"), 0u);
}

TEST_F(BuildingTickTest, aRefusingWorkerStopsTheQuestionsForTheBackOff) {
    shop.noWorkTimeout = 3000;
    auto building = makeBuilding(&shop, 10, 10, BUILDING_BUILT);
    auto a = makeCitizen(11, 11), b = makeCitizen(12, 11);
    a->setWorkHouse(building.get());
    b->setWorkHouse(building.get());
    runScript("workerAnswer = false");
    building->update(10, 0);
    EXPECT_EQ(calls("Shop:updateWorker"), 1);
    building->update(2000, 0);
    EXPECT_EQ(calls("Shop:updateWorker"), 1);
    runScript("workerAnswer = true");
    building->update(1000, 0);
    EXPECT_EQ(calls("Shop:updateWorker"), 3);
}

TEST_F(BuildingTickTest, aBusyWorkerIsNotAskedAndAWaitingPileGoesToAnIdleOne) {
    auto building = makeBuilding(&shop, 10, 10, BUILDING_BUILT);
    auto a = makeCitizen(11, 11);
    a->setWorkHouse(building.get());
    GameMap* map = GameMap::getInstance();
    const auto pile = ResourceOut::create(D3DXVECTOR2(14, 14), {{"wood", 3u}});
    map->insertResourceOut(pile);
    // A pile that is gone is dropped on the way to the first one the worker takes.
    building->addWaitingStorage(987654u);
    building->addWaitingStorage(pile->getUID());
    building->addWaitingStorage(pile->getUID());
    EXPECT_EQ(building->getWaitingStorages().size(), 2u);
    building->update(10, 0);
    EXPECT_EQ(calls("Worker:transferResourceOut"), 1);
    EXPECT_EQ(calls("Shop:updateWorker"), 0);
    EXPECT_TRUE(building->getWaitingStorages().empty());
    EXPECT_EQ(map->getHolderTransportStorage(a->getUID()), pile);
    a->addTaskWait(1000);
    map->unreserveHolderTransportStorage(a->getUID());
    building->update(10, 0);
    EXPECT_EQ(calls("Shop:updateWorker"), 0);
}

TEST_F(BuildingTickTest, buildersRefusedByTheScriptAreReleased) {
    auto site = makeBuilding(&shop, 10, 10, BUILDING_CONSTRUCTION);
    site->setFlag(COMPLETE);
    auto a = makeCitizen(11, 11);
    a->setWorkRole("builder");
    a->setWorkHouse(site.get());
    site->update(10, 0);
    EXPECT_EQ(calls("Shop:updateBuild"), 1);
    EXPECT_EQ(a->getWorkHouse(), site.get());
    runScript("buildAnswer = -1");
    site->update(10, 0);
    EXPECT_EQ(a->getWorkHouse(), nullptr);
    EXPECT_EQ(site->getWorkerCount(), 0u);
}

TEST_F(BuildingTickTest, heatingBurnsCoalFirstAndCountsDown) {
    ResourceCfgs* resources = GameConfig::getInstance()->resourceCfgs;
    ASSERT_NE(resources, nullptr);
    ResourceConfig& coal = (*resources)["coal"];
    coal.fireTime = 4000;
    coal.warm = 8000;
    ResourceConfig& firewood = (*resources)["firewood"];
    firewood.fireTime = 1000;
    firewood.warm = 500;
    auto house = makeBuilding(&shop, 10, 10, BUILDING_BUILT);
    EXPECT_FALSE(house->consumeHeatingFuel());
    house->setResourceCount("coal", 1);
    house->setResourceCount("firewood", 1);
    EXPECT_TRUE(house->consumeHeatingFuel());
    EXPECT_EQ(house->getResourceCount("coal"), 0u);
    EXPECT_EQ(house->getResourceCount("firewood"), 1u);
    EXPECT_EQ(house->getHeatingTimer(), 4000u);
    EXPECT_EQ(house->heatTransfer, 2u);
    // Heated: nothing more is burnt until the time has run out.
    EXPECT_TRUE(house->consumeHeatingFuel());
    EXPECT_EQ(house->getResourceCount("firewood"), 1u);
    house->update(5000, 0);
    EXPECT_EQ(house->getHeatingTimer(), 0u);
    EXPECT_TRUE(house->consumeHeatingFuel());
    EXPECT_EQ(house->getResourceCount("firewood"), 0u);
}

// --- status icons ---

class BuildingIconsTest : public BuildingTickTest {
protected:
    BuildingIconsTest() {
        shop.luaClass = "Quiet";
        barn = shop;
        barn.name = "Barn";
        barn.type = Storage;
        barn.typeFlags = 0;
        barn.storageClass = storageClassResource;
    }
    BuildingConfig barn;
};

TEST_F(BuildingIconsTest, aRoadNeverGetsIcons) {
    BuildingConfig road = shop;
    road.type = Road;
    auto way = makeBuilding(&road, 10, 10, BUILDING_BUILT);
    EXPECT_FALSE(way->showIcon(3));
    way->setVisibleIcon(3, false);
    way->updateBaseIcons();
    EXPECT_EQ(way->findIcons(), nullptr);
}

TEST_F(BuildingIconsTest, pauseHidesTheMissingWorkersAndARuinShowsOnlyItself) {
    auto building = makeBuilding(&shop, 10, 10, BUILDING_BUILT);
    building->updateBaseIcons();
    EXPECT_TRUE(building->isIconVisible(4));
    building->paused = true;
    building->updateBaseIcons();
    EXPECT_TRUE(building->isIconVisible(3));
    EXPECT_FALSE(building->isIconVisible(4));
    building->paused = false;
    building->showIcon(9);
    building->setState(BUILDING_RUIN);
    building->updateBaseIcons();
    EXPECT_TRUE(building->isIconVisible(10));
    for (uint32_t hidden : {3u, 4u, 9u})
        EXPECT_FALSE(building->isIconVisible(hidden)) << hidden;
}

TEST_F(BuildingIconsTest, aStorageOverThreeQuartersFullShowsFullAndReportsOnce) {
    auto storage = makeBuilding(&barn, 10, 10, BUILDING_BUILT);
    storage->setCapacity(100);
    storage->setResourceCount("grain", 75);
    EventSystem::getInstance()->takeAll();
    storage->updateBaseIcons();
    EXPECT_FALSE(storage->isIconVisible(5));
    storage->setResourceCount("grain", 76);
    storage->updateBaseIcons();
    storage->updateBaseIcons();
    EXPECT_TRUE(storage->isIconVisible(5));
    int full = 0;
    for (const auto& event : EventSystem::getInstance()->takeAll())
        full += event.id == 22 ? 1 : 0;
    EXPECT_EQ(full, 1);
}

// The labourers' delivery icons of a site (0 no ingredients, 12 no barn for a surplus) go
// with the site: a finished house has no workers whose absence would hide them later.
TEST_F(BuildingIconsTest, aFinishedSiteDropsItsDeliveryIcons) {
    BuildingConfig house = shop;
    house.type = House;
    house.typeFlags = 0;
    for (const unsigned int before : {BUILDING_CONSTRUCTION, BUILDING_BUILT}) {
        auto building = makeBuilding(&house, 10, 10, before);
        building->showIcon(0);
        building->showIcon(12);
        building->setState(BUILDING_BUILT);
        building->updateBaseIcons();
        const bool kept = before == BUILDING_BUILT;
        EXPECT_EQ(building->isIconVisible(0), kept) << before;
        EXPECT_EQ(building->isIconVisible(12), kept) << before;
    }
}

TEST_F(BuildingIconsTest, theSaveListsShownIconsInItsOrderAndTheLoadShowsThem) {
    auto building = makeBuilding(&shop, 10, 10, BUILDING_BUILT);
    pugi::xml_document document;
    pugi::xml_node node = document.append_child("b");
    building->saveIcons(node);
    EXPECT_FALSE(node.child("ico"));
    building->showIcon(3);
    building->showIcon(9);
    building->saveIcons(node);
    std::vector<unsigned> ids;
    for (const pugi::xml_node icon : node.child("ico").children("i"))
        ids.push_back(icon.attribute("id").as_uint());
    EXPECT_EQ(ids, (std::vector<unsigned>{9, 3}));
    auto copy = makeBuilding(&shop, 20, 10, BUILDING_BUILT);
    copy->loadIcons(node);
    EXPECT_TRUE(copy->isIconVisible(9));
    EXPECT_TRUE(copy->isIconVisible(3));
}

} // namespace
