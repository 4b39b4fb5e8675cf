// The construction queue (order, priority, pruning, its save node) and the per-step build
// work and damage: summed per building, handed over in one call, dropped for buildings
// that have gone, and reached from the scripts.
#include "tests/game/world/LiveWorldTestSupport.h"
#include "tests/support/LevelDocuments.h"

#include <pugixml.hpp>

#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <vector>

using namespace QNL;
using namespace QNL::livetest;

namespace {

// Records the building calls of the step.
class ConstructionProbeBuilding : public Building {
public:
    explicit ConstructionProbeBuilding(const BuildingConfig* config) : Building(config) {}
    bool build(int32_t work) override {
        works.push_back(work);
        const bool built = Building::build(work);
        if (hook)
            hook();
        return built;
    }
    void applyDamage(uint32_t amount) override {
        damages.push_back(amount);
        Building::applyDamage(amount);
        if (hook)
            hook();
    }
    std::vector<int32_t> works;
    std::vector<uint32_t> damages;
    // Run after each hand-over, as the building's script runs in it.
    std::function<void()> hook;
};

class MapConstructionTest : public LiveWorldTest {
protected:
    GameMap& map() { return *GameMap::getInstance(); }

    std::shared_ptr<ConstructionProbeBuilding> place(uint32_t state, const BuildingConfig* config = nullptr) {
        auto building = std::make_shared<ConstructionProbeBuilding>(config ? config : &kind);
        building->setCurrentState(state);
        map().addBuilding(building);
        return building;
    }

    BuildingConfig kind;
};

TEST_F(MapConstructionTest, queueingMovesAnEntryInsteadOfAddingASecondOne) {
    const uint32_t a = 11, b = 12, c = 13;
    map().queueConstruction(a, false);
    map().queueConstruction(b, false);
    map().queueConstruction(c, false);
    map().queueConstruction(b, true);
    EXPECT_EQ(map().getConstructionQueue(), (std::deque<uint32_t>{b, a, c}));
    map().queueConstruction(a, false);
    EXPECT_EQ(map().getConstructionQueue(), (std::deque<uint32_t>{b, c, a}));
    map().queueConstruction(a, true);
    EXPECT_EQ(map().getConstructionQueue(), (std::deque<uint32_t>{a, b, c}));
    map().removeFromConstructionQueue(b);
    map().removeFromConstructionQueue(99);
    EXPECT_EQ(map().getConstructionQueue(), (std::deque<uint32_t>{a, c}));
}

TEST_F(MapConstructionTest, pruningKeepsOnlyBuildingsUnderConstructionInTheirOrder) {
    auto built = place(4);
    auto upgrading = place(6);
    auto removed = place(1);
    auto building = place(2);
    auto ruined = place(5);
    auto started = place(1);
    auto demolishing = place(3);
    for (const auto& b : {built, upgrading, removed, building, ruined, started, demolishing})
        map().queueConstruction(b->getUID(), false);
    map().removeBuilding(removed.get());
    map().pruneConstructionQueue();
    EXPECT_EQ(map().getConstructionQueue(), (std::deque<uint32_t>{upgrading->getUID(), building->getUID(),
                                                                   started->getUID(), demolishing->getUID()}));
}

TEST_F(MapConstructionTest, aBuildingPlacedWhileTheListsAreHeldIsFoundByUidAndKeepsItsPlaceInTheQueue) {
    auto first = place(1);
    map().holdPlacements();
    auto held = place(2);
    map().queueConstruction(held->getUID(), false);
    EXPECT_EQ(map().getBuildings().size(), 1u);
    EXPECT_EQ(map().heldPlacementCount(), 1u);
    EXPECT_EQ(map().findBuilding(held->getUID()), held);
    EXPECT_EQ(map().findBuildingLocked(held->getUID()), held);
    EXPECT_EQ(map().getBuilding(held->getUID()), held.get());
    // The step's pruning runs while the lists are held.
    map().pruneConstructionQueue();
    EXPECT_EQ(map().getConstructionQueue(), (std::deque<uint32_t>{held->getUID()}));
    map().releasePlacements();
    EXPECT_EQ(map().heldPlacementCount(), 0u);
    ASSERT_EQ(map().getBuildings().size(), 2u);
    EXPECT_EQ(map().getBuildings()[0], first);
    EXPECT_EQ(map().getBuildings()[1], held);
}

TEST_F(MapConstructionTest, theQueueIsSavedInOrderAndLoadedBackPruned) {
    auto first = place(1);
    auto second = place(2);
    auto done = place(4);
    map().queueConstruction(second->getUID(), false);
    map().queueConstruction(done->getUID(), false);
    map().queueConstruction(first->getUID(), true);
    testsupport::SavedLevel saved;
    testsupport::saveLevelDocuments(map(), saved);
    const pugi::xml_node level = saved.level;
    pugi::xml_node node = level.child("construct_builder");
    ASSERT_TRUE(node);
    EXPECT_EQ(node.child("u0").attribute("v").as_uint(), first->getUID());
    EXPECT_EQ(node.child("u1").attribute("v").as_uint(), second->getUID());
    EXPECT_EQ(node.child("u2").attribute("v").as_uint(), done->getUID());
    EXPECT_FALSE(node.child("u3"));
    for (const auto& b : {first, second, done})
        map().removeFromConstructionQueue(b->getUID());
    node.remove_child("u1");  // the reader stops at the first gap
    map().loadConstructionQueue(level);
    EXPECT_EQ(map().getConstructionQueue(), (std::deque<uint32_t>{first->getUID()}));
}

TEST_F(MapConstructionTest, workFromManyReportersReachesTheBuildingInOneCallPerStep) {
    auto site = place(1);
    auto other = place(1);
    map().addBuildWork(site->getUID(), 5);
    map().addBuildWork(other->getUID(), 1);
    map().addBuildWork(site->getUID(), 7);
    map().addBuildWork(site->getUID(), -2);
    map().applyBuildWork();
    EXPECT_EQ(site->works, std::vector<int32_t>{10});
    EXPECT_EQ(other->works, std::vector<int32_t>{1});
    map().applyBuildWork();
    EXPECT_EQ(site->works.size(), 1u) << "the totals are empty after a step";
    map().addBuildWork(site->getUID(), 3);
    map().applyBuildWork();
    EXPECT_EQ(site->works, (std::vector<int32_t>{10, 3}));

    // Work for a building that has gone is dropped.
    map().addBuildWork(other->getUID(), 4);
    map().removeBuilding(other.get());
    map().applyBuildWork();
    EXPECT_EQ(other->works, std::vector<int32_t>{1});
}

TEST_F(MapConstructionTest, damageIsSummedAndAppliedOnlyToBuiltBuildingsWithAConfiguration) {
    auto house = place(4);
    auto site = place(1);
    auto bare = std::make_shared<ConstructionProbeBuilding>(nullptr);
    map().addBuilding(bare);
    auto gone = place(4);
    for (const auto& b : {house, site, bare, gone}) {
        map().addBuildingDamage(b->getUID(), 30);
        map().addBuildingDamage(b->getUID(), 12);
    }
    map().addBuildingDamage(house->getUID(), 0);
    map().removeBuilding(gone.get());
    map().applyBuildingDamage();
    EXPECT_EQ(house->damages, std::vector<uint32_t>{42});
    EXPECT_EQ(site->damages, std::vector<uint32_t>{42});
    EXPECT_TRUE(gone->damages.empty());
    map().addBuildingDamage(house->getUID(), 0);
    map().applyBuildingDamage();
    // Large amounts in one step saturate instead of wrapping round to a small total.
    const uint32_t most = std::numeric_limits<uint32_t>::max();
    const struct {
        uint32_t first, second, total;
    } sums[] = {{most, 1, most},         {most, most, most},         {most - 5, 5, most},
                {most - 5, 4, most - 1}, {3000000000u, 2000000000u, most}};
    for (const auto& sum : sums) {
        house->damages.clear();
        map().addBuildingDamage(house->getUID(), sum.first);
        map().addBuildingDamage(house->getUID(), sum.second);
        map().applyBuildingDamage();
        EXPECT_EQ(house->damages, std::vector<uint32_t>{sum.total}) << sum.first << " + " << sum.second;
    }
}

// A hand-over whose script reports more work or damage, on its own thread or on another, is not
// held up by the totals it came from; what it reports goes to the next step.
TEST_F(MapConstructionTest, workAndDamageReportedDuringTheirHandOverGoToTheNextStep) {
    for (const bool work : {true, false}) {
        SCOPED_TRACE(work ? "build work" : "damage");
        const auto report = [&](uint32_t uid, uint32_t amount) {
            if (work)
                map().addBuildWork(uid, static_cast<int32_t>(amount));
            else
                map().addBuildingDamage(uid, amount);
        };
        const auto apply = [&] { work ? map().applyBuildWork() : map().applyBuildingDamage(); };
        const auto calls = [work](const ConstructionProbeBuilding& b) {
            return work ? b.works.size() : b.damages.size();
        };
        const uint32_t state = work ? 1 : 4;
        auto first = place(state), second = place(state), third = place(state);
        bool reportedElsewhere = false;
        // Kept out here: a held-up report ends once the hand-over does.
        std::future<void> elsewhere;
        first->hook = [&] {
            elsewhere = std::async(std::launch::async, [&] { report(third->getUID(), 2); });
            reportedElsewhere = elsewhere.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
            // Held up there, this thread would wait on itself.
            if (reportedElsewhere)
                report(second->getUID(), 3);
        };
        report(first->getUID(), 5);
        apply();
        EXPECT_TRUE(reportedElsewhere) << "another thread reported while the totals were handed over";
        EXPECT_EQ(calls(*first), 1u);
        EXPECT_EQ(calls(*second), 0u);
        EXPECT_EQ(calls(*third), 0u);
        apply();
        EXPECT_EQ(calls(*first), 1u);
        EXPECT_EQ(calls(*second), 1u);
        EXPECT_EQ(calls(*third), 1u);
    }
}

TEST_F(MapConstructionTest, scriptsReportWorkAndDamageThroughTheMap) {
    auto site = place(1);
    auto house = place(4);
    runScript("local map = getGameMap()\n"
              "calls.built = map:getBuilding(" + std::to_string(site->getUID()) + "):build(4.7) and 1 or 0\n"
              "map:getBuilding(" + std::to_string(house->getUID()) + "):damage(9)\n");
    EXPECT_EQ(calls("built"), 1);
    EXPECT_TRUE(site->works.empty()) << "nothing before the step";
    map().update(100, 16, false);
    EXPECT_EQ(site->works, std::vector<int32_t>{4});
    EXPECT_EQ(house->damages, std::vector<uint32_t>{9});
}

} // namespace
