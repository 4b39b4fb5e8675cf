// A small settlement of the shipped kinds, classes and configuration run for a few minutes of
// game time through the map's own step, frame by frame as the frame driver runs it: three
// houses, a barn, a woodcutter beside a stand of pines, a house site whose materials the barn
// holds, and a dozen citizens (builders, woodcutters and free hands). The site is built, the
// felled logs reach the barn and nobody stays stuck on one task.
#include "tests/game/map/ShippedWorldTestSupport.h"
#include "tests/support/LevelDocuments.h"
#include "tests/support/LogMessages.h"

#include <engine/jobs/TaskManager.h>
#include <game/config/ResourceSourceConfig.h>
#include <game/terrain/ResourceGridBase.h>
#include <game/world/GameResource.h>
#include <game/world/GameResourcesGrid.h>
#include <game/world/ResourceOut.h>
#include <game/world/StatusIcons.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace QNL;
using namespace QNL::livetest;

namespace {

constexpr uint64_t worldRunMs = 240000;
// Longer than any single step of the shipped orders (a walk across this map, a work step).
constexpr uint64_t worldStuckMs = 60000;
constexpr float worldGround = 2.5f;

const D3DXVECTOR2 worldBarnPlace(30.0f, 30.0f);
const D3DXVECTOR2 worldWoodcutterPlace(44.0f, 40.0f);
const D3DXVECTOR2 worldSitePlace(30.0f, 44.0f);
const D3DXVECTOR2 worldHousePlaces[] = {{18.0f, 20.0f}, {24.0f, 20.0f}, {18.0f, 28.0f}};

// Front task of a queue and since when (game ms) it has stood there.
struct WorldWatch {
    std::string front;
    uint64_t since = 0;
    uint64_t longest = 0;
    std::string longestTask;
    D3DXVECTOR2 start;
    float walked = 0.0f;
    D3DXVECTOR2 last;
};

std::string worldFrontTask(const LiveObject& object) {
    std::istringstream lines(object.getTasksDescription());
    std::string line;
    std::getline(lines, line);
    if (!std::getline(lines, line))
        return std::string();
    return line.erase(0, line.find_first_not_of('\t'));
}

class WorldRunTest : public ShippedWorldTest {
protected:
    WorldRunTest() : ShippedWorldTest(worldGround) {}

    // A grown pine of the shipped kind.
    static ObjectUID worldPine(float x, float y) { return addGrownSource("pine", x, y); }

    // The three built houses and the barn.
    void worldHousesAndBarn() {
        for (const D3DXVECTOR2& at : worldHousePlaces)
            houses.push_back(worldBuilt("House", at));
        barn = worldBuilt("Barn", worldBarnPlace);
    }

    // A citizen of each role beside the houses, three to a house in turn.
    void worldPeople(const std::vector<std::string>& roles) {
        for (size_t i = 0; i < roles.size(); ++i) {
            Building* house = houses[i % houses.size()].get();
            const D3DXVECTOR2 at = house->getPos();
            citizens.push_back(
                worldCitizen(at.x + 2.5f, at.y + 0.5f * static_cast<float>(i / 3), roles[i], house));
        }
    }

    // The settlement: built houses, barn and woodcutter, a stand of eight pines, the house site
    // in the construction queue, and twelve citizens.
    void worldSettle() {
        GameMap& map = *GameMap::getInstance();
        worldHousesAndBarn();
        woodcutter = worldBuilt("Woodcutter", worldWoodcutterPlace);
        ASSERT_TRUE(barn && woodcutter && houses.size() == 3u);
        for (int i = 0; i < 8; ++i)
            pines.push_back(worldPine(50.0f + 3.0f * static_cast<float>(i % 4),
                                      44.0f + 4.0f * static_cast<float>(i / 4)));

        site = map.createBuilding("House", worldSitePlace, 0.0f, 1, 1);
        ASSERT_TRUE(site);
        ASSERT_TRUE(site->isBuildNow());
        map.queueConstruction(site->getUID(), false);
        for (const auto& [name, amount] : site->getResourcesToBuilding())
            barn->setResourceCount(name, amount);
        logsAtStart = barn->getResourceCount("logs");
        logsForSite = site->getResourcesToBuilding().at("logs");
        ASSERT_GT(logsForSite, 0u);

        worldPeople({"builder", "builder", "builder", "woodcutter", "woodcutter", "woodcutter", "", "", "",
                     "", "", ""});
    }

    // Runs the settlement for the given game time and watches every citizen's front task and
    // walk.
    void worldRun(uint64_t runMs = worldRunMs) {
        std::srand(7);
        GameTime* clock = GameTime::getInstance();
        const uint64_t start = clock->time;
        watches.clear();
        for (const std::shared_ptr<Human>& citizen : citizens) {
            WorldWatch& watch = watches[citizen->getUID()];
            watch.start = watch.last = citizen->getPos();
            watch.since = start;
        }
        while (clock->time - start < runMs) {
            worldFrame();
            for (const std::shared_ptr<Human>& citizen : citizens) {
                WorldWatch& watch = watches[citizen->getUID()];
                const D3DXVECTOR2 at = citizen->getPos();
                watch.walked += std::hypot(at.x - watch.last.x, at.y - watch.last.y);
                watch.last = at;
                const std::string front = worldFrontTask(*citizen);
                if (front != watch.front) {
                    watch.front = front;
                    watch.since = clock->time;
                } else if (!front.empty() && clock->time - watch.since > watch.longest) {
                    watch.longest = clock->time - watch.since;
                    watch.longestTask = front;
                }
            }
            if (site->getState() == BUILDING_BUILT && !builtAt)
                builtAt = clock->time - start;
        }
    }

    // The settlement written through the level document, the map made anew on the same land
    // and the level read back through the load's loaders; the fixture's handles follow the ids.
    void worldSaveAndLoad() {
        testsupport::SavedLevel saved;
        testsupport::saveLevelDocuments(*GameMap::getInstance(), saved);
        std::vector<ObjectUID> houseIds, citizenIds;
        for (const auto& house : houses)
            houseIds.push_back(house->getUID());
        for (const auto& citizen : citizens)
            citizenIds.push_back(citizen->getUID());
        const ObjectUID barnId = barn->getUID(), woodcutterId = woodcutter->getUID(), siteId = site->getUID();
        houses.clear();
        citizens.clear();
        barn.reset();
        woodcutter.reset();
        site.reset();
        for (const std::shared_ptr<Human>& citizen : GameMap::getInstance()->getCitizens())
            citizen->releaseIcons();
        for (const std::shared_ptr<Building>& building : GameMap::getInstance()->getBuildings())
            building->releaseIcons();
        changeLevel(shippedScripts);
        testsupport::setLandHeights(64, std::vector<float>(64 * 64, worldGround));
        testsupport::buildOpenNavigation();
        GameMap& map = *GameMap::getInstance();
        ASSERT_EQ(testsupport::loadSavedGrids(map, saved), 0);
        testsupport::loadSavedSections(map, saved);
        const auto building = [&map](ObjectUID uid) {
            std::shared_ptr<Building> found;
            for (const std::shared_ptr<Building>& b : map.getBuildings())
                if (b->getUID() == uid)
                    found = b;
            EXPECT_TRUE(found) << "building " << uid;
            return found;
        };
        for (const ObjectUID uid : houseIds)
            houses.push_back(building(uid));
        barn = building(barnId);
        woodcutter = building(woodcutterId);
        site = building(siteId);
        for (const ObjectUID uid : citizenIds)
            for (const std::shared_ptr<Human>& citizen : map.getCitizens())
                if (citizen->getUID() == uid)
                    citizens.push_back(citizen);
        ASSERT_EQ(citizens.size(), citizenIds.size());
        ASSERT_TRUE(barn && woodcutter && site);
    }

    size_t worldPinesLeft() const {
        size_t left = 0;
        for (const ObjectUID uid : pines)
            left += GameMap::getInstance()->bigResourceGrid->getResourceByUID(uid) ? 1 : 0;
        return left;
    }

    std::vector<std::shared_ptr<Building>> houses;
    std::shared_ptr<Building> barn;
    std::shared_ptr<Building> woodcutter;
    std::shared_ptr<Building> site;
    std::vector<ObjectUID> pines;
    std::vector<std::shared_ptr<Human>> citizens;
    std::map<ObjectUID, WorldWatch> watches;
    unsigned logsAtStart = 0;
    unsigned logsForSite = 0;
    uint64_t builtAt = 0;
};

TEST_F(WorldRunTest, aSmallSettlementBuildsFellsAndStoresWithNobodyStuck) {
    worldSettle();
    ASSERT_FALSE(HasFatalFailure());
    worldRun();

    // The free hands supplied the site from the barn, the builders built it and left it when
    // it was done.
    EXPECT_EQ(site->getState(), BUILDING_BUILT) << "work left: " << site->getBuildPercent() << "%";
    EXPECT_GT(builtAt, 0u);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(citizens[static_cast<size_t>(i)]->getWorkHouse(), site.get());

    // The woodcutters took their places, the map's mining job felled pines near the
    // woodcutter and the carriers brought the logs to the barn, beyond what the site took.
    for (int i = 3; i < 6; ++i)
        EXPECT_EQ(citizens[static_cast<size_t>(i)]->getWorkHouse(), woodcutter.get());
    const size_t felled = pines.size() - worldPinesLeft();
    EXPECT_GT(felled, 0u);
    const unsigned pineLogs = GameConfig::getInstance()->getResourceSourceCfg("pine").resourceCount;
    // Every felled log is in the barn, on its way there or still in a pile; most are stored.
    int64_t moving = 0;
    for (const std::shared_ptr<ResourceOut>& pile : GameMap::getInstance()->getResourceOuts())
        moving += pile->getResourceCount("logs");
    for (const std::shared_ptr<Human>& citizen : citizens)
        moving += citizen->getResourceCount("logs");
    const int64_t stored = static_cast<int64_t>(barn->getResourceCount("logs")) + logsForSite - logsAtStart;
    EXPECT_EQ(stored + moving, static_cast<int64_t>(felled * pineLogs)) << "felled logs were lost";
    EXPECT_GT(stored, moving) << "the felled logs did not reach the barn";

    // Nobody kept one task for long, and everybody who had work moved.
    for (const std::shared_ptr<Human>& citizen : citizens) {
        const WorldWatch& watch = watches[citizen->getUID()];
        SCOPED_TRACE("citizen " + std::to_string(citizen->getUID()) + " (" + citizen->getWorkRole() + ")");
        EXPECT_LT(watch.longest, worldStuckMs) << watch.longestTask;
        if (citizen->haveTasks()) {
            EXPECT_GT(watch.walked, 1.0f) << worldFrontTask(*citizen);
        }
    }
}

TEST_F(WorldRunTest, aSettlementSavedAndLoadedMidWorkPlaysOnWithNobodyStuck) {
    worldSettle();
    ASSERT_FALSE(HasFatalFailure());
    // Mid-work: the carriers are on their way and the site is under way.
    worldRun(20000);
    ASSERT_NE(site->getState(), BUILDING_BUILT);
    const size_t felledBefore = pines.size() - worldPinesLeft();
    worldSaveAndLoad();
    ASSERT_FALSE(HasFatalFailure());
    openLogFile();
    worldRun();

    EXPECT_EQ(site->getState(), BUILDING_BUILT) << "work left: " << site->getBuildPercent() << "%";
    EXPECT_GT(pines.size() - worldPinesLeft(), felledBefore) << "the woodcutters fell on";
    for (int i = 3; i < 6; ++i)
        EXPECT_EQ(citizens[static_cast<size_t>(i)]->getWorkHouse(), woodcutter.get());
    EXPECT_GT(barn->getResourceCount("logs") + logsForSite, logsAtStart) << "logs reach the barn";
    for (const std::shared_ptr<Human>& citizen : citizens) {
        const WorldWatch& watch = watches[citizen->getUID()];
        SCOPED_TRACE("citizen " + std::to_string(citizen->getUID()) + " (" + citizen->getWorkRole() + ")");
        EXPECT_LT(watch.longest, worldStuckMs) << watch.longestTask;
    }
    for (const std::string& line : testsupport::logMessages())
        EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
}

// A house site over a rock: the builders break it and its stone lands in the site's store, far
// beyond the house's need. Neither barn has room for all of the surplus, so the labourers carry
// it out in loads, each to a barn with room for it, and the house is built.
TEST_F(WorldRunTest, aRockOnAHouseSiteLeavesInLoadsToTheBarnsWithRoomAndTheHouseIsBuilt) {
    GameMap& map = *GameMap::getInstance();
    worldHousesAndBarn();
    std::shared_ptr<Building> otherBarn = worldBuilt("Barn", D3DXVECTOR2(44.0f, 30.0f));
    ASSERT_TRUE(barn && otherBarn && houses.size() == 3u);
    const ObjectUID rock = addGrownSource("stone_rock", worldSitePlace.x, worldSitePlace.y);
    const unsigned rockStone = GameConfig::getInstance()->getResourceSourceCfg("stone_rock").resourceCount;
    site = map.createBuilding("House", worldSitePlace, 0.0f, 1, 1);
    ASSERT_TRUE(site);
    map.queueConstruction(site->getUID(), false);
    const std::map<std::string, uint32_t> need = site->getResourcesToBuilding();
    const unsigned surplus = rockStone - need.at("stone");
    // The house's logs in the first barn; both barns are nearly full of planks, and even with
    // the logs gone neither has room for the whole surplus, both together have.
    barn->setResourceCount("logs", need.at("logs"));
    barn->setResourceCount("planks", barn->getCapacity() - need.at("logs") - 30);
    otherBarn->setResourceCount("planks", otherBarn->getCapacity() - 30);
    ASSERT_LT(30 + need.at("logs"), surplus);
    worldPeople({"builder", "builder", "builder", "", "", "", "", "", ""});

    std::srand(11);
    GameTime* clock = GameTime::getInstance();
    const uint64_t start = clock->time;
    unsigned mostStoneCarried = 0, mostStoneOnSite = 0;
    while (site->getState() != BUILDING_BUILT && clock->time - start < 2 * worldRunMs) {
        worldFrame();
        for (const std::shared_ptr<Human>& citizen : citizens)
            mostStoneCarried = std::max(mostStoneCarried, citizen->getResourceCount("stone"));
        mostStoneOnSite = std::max(mostStoneOnSite, site->getResourceCount("stone"));
    }

    EXPECT_EQ(map.bigResourceGrid->getResourceByUID(rock), nullptr) << "the rock was not broken";
    EXPECT_EQ(mostStoneOnSite, rockStone) << "the rock's stone went to the site";
    EXPECT_EQ(site->getState(), BUILDING_BUILT)
        << "stone left on the site: " << site->getResourceCount("stone");
    const unsigned stored = barn->getResourceCount("stone"),
                   storedElsewhere = otherBarn->getResourceCount("stone");
    EXPECT_EQ(stored + storedElsewhere, surplus);
    EXPECT_GT(stored, 0u);
    EXPECT_GT(storedElsewhere, 0u);
    // The surplus left in loads no bigger than a labourer carries, so over many trips.
    const unsigned load =
        static_cast<unsigned>(GameConfig::getInstance()->getHumanCfg("Peasant").carryingCapacity) /
        GameConfig::getInstance()->getResourceCfg("stone").weight;
    EXPECT_GT(mostStoneCarried, 0u);
    EXPECT_LE(mostStoneCarried, load);
    EXPECT_FALSE(site->isIconVisible(12));
}

} // namespace
