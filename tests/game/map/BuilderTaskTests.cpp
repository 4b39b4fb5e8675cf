// The builder and labourer jobs on a map with real navigation: which queued site is served,
// which citizens become its builders (nearest walk first, up to its free places, unreachable
// ones never), where they are sent, when a site has carrying work and which status icon a
// blocked delivery shows, and how the labourer job asks the site's "updateBuild" in path order.
#include "tests/game/map/ResourceMapTestSupport.h"
#include "tests/game/world/LiveWorldTestSupport.h"

#include <game/config/ResourceConfig.h>
#include <game/world/DebugInfo.h>
#include <game/world/IconsConfig.h>
#include <game/world/ResourceOut.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace QNL;
using namespace QNL::livetest;

namespace {

// The site class logs every "updateBuild" as "<citizen uid>:b;" (builder) or ":l;" (labourer)
// and answers what buildAnswers holds for the citizen, 0 by default.
const std::string builderTaskScript = std::string(liveWorldScript) + R"(
    buildLog = ''
    buildAnswers = {}
    local site = regMeta('BuildSite', Building)
    function site:getFuncBitMask() return 2048 end
    function site:updateBuild(citizen, builder)
        local uid = citizen:getUID()
        buildLog = buildLog .. uid .. (builder and ':b;' or ':l;')
        return buildAnswers[uid] or 0
    end
)";

class BuilderTaskTest : public LiveWorldTest {
protected:
    BuilderTaskTest() : LiveWorldTest(builderTaskScript.c_str(), 1), savedIcons(buildingIconsConfig) {
        initBuildingStatusIcons();
        for (const char* name : {"logs", "planks", "stone"})
            builderResource(name, storageClassResource);
        // No barn keeps these.
        builderResource("water", 7);
        builderResource("clay", 7);
        GameConfig::getInstance()->resourceCfgs = &resources;
        setGameParam("findBuildResourcesRadius", 100.0f);
        hut.name = "Hut";
        hut.luaClass = "BuildSite";
        hut.type = Work;
        hut.buildersMax = 2;
        hut.buildResources = {{"logs", 4}};
        road.name = "Road";
        road.luaClass = "BuildSite";
        road.type = Road;
        road.buildersMax = 1;
        barnKind.name = "Barn";
        barnKind.storageClass = storageClassResource;
        for (auto& record : pathsTaskRecords)
            record = PathTaskInfo();
    }

    ~BuilderTaskTest() override {
        releaseWorld();
        GameConfig::getInstance()->resourceCfgs = nullptr;
        buildingIconsConfig = savedIcons;
    }

    GameMap& map() { return *GameMap::getInstance(); }

    void builderResource(const std::string& name, uint32_t storageClass) {
        ResourceConfig& config = resources[name];
        config.name = name;
        config.weight = 1;
        config.storageClass = storageClass;
    }

    // A queued site on the cells (x - 1, y - 1) to (x, y), its worker places opened.
    std::shared_ptr<LiveTestBuilding> site(float x, float y, unsigned int state, const BuildingConfig* config,
                                           bool complete = false) {
        auto building = std::make_shared<LiveTestBuilding>(config);
        building->setPos(D3DXVECTOR2(x, y));
        building->setCellArea(static_cast<int32_t>(x) - 1, static_cast<int32_t>(y) - 1, static_cast<int32_t>(x),
                              static_cast<int32_t>(y));
        building->setCurrentState(state);
        if (complete)
            building->setFlag(COMPLETE);
        building->resetMaxWorkerCount();
        map().addBuilding(building);
        map().queueConstruction(building->getUID(), false);
        return building;
    }

    static void addBuildPivot(Building& building, float x, float z) {
        Pivot pivot(true);
        pivot.name = "Build_" + std::to_string(building.pivots.size());
        pivot.position = D3DXVECTOR3(x, 0.0f, z);
        building.pivots.push_back(std::make_shared<Pivot>(pivot));
    }

    // A site past its materials whose builders go to two "Build_" pivots east of it.
    std::shared_ptr<LiveTestBuilding> pivotSite(float x, float y) {
        auto building = site(x, y, BUILDING_CONSTRUCTION, &hut, true);
        addBuildPivot(*building, x + 2.5f, y + 0.5f);
        addBuildPivot(*building, x + 2.5f, y - 1.5f);
        return building;
    }

    std::shared_ptr<Human> citizen(float x, float y, const std::string& role) {
        auto human = makeCitizen(nullptr, x, y);
        human->setWorkRole(role);
        map().insertHuman(human);
        return human;
    }

    // A working barn of the resource class at (x, y) holding the amounts.
    std::shared_ptr<LiveTestBuilding> barn(float x, float y, const ResourceList& stored) {
        auto building = makeHouse(x, y, &barnKind);
        building->deposit(stored);
        return building;
    }

    void builderSlice() {
        map().findtOccupiedPoints();
        map().findBuilderTask.start();
        map().findBuilderTask.perform();
    }

    void laborerSlice() {
        map().laborerBuildTask.start();
        map().laborerBuildTask.perform();
    }

    std::string buildLog() {
        lua_State* L = GameLuaMachine::getInstance()->getMainState();
        LuaMutexGuard lock(L);
        lua_getglobal(L, "buildLog");
        const std::string log = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        runScript("buildLog = ''");
        return log;
    }

    static std::string entry(const std::shared_ptr<Human>& human, bool builder) {
        return std::to_string(human->getUID()) + (builder ? ":b;" : ":l;");
    }

    void answer(const std::shared_ptr<Human>& human, int value) {
        runScript("buildAnswers[" + std::to_string(human->getUID()) + "] = " + std::to_string(value));
    }

    const IconsConfig savedIcons;
    std::vector<OccupiedPoint> extraOccupied;
    ResourceCfgs resources;
    BuildingConfig hut;
    BuildingConfig road;
    BuildingConfig barnKind;
};

TEST_F(BuilderTaskTest, buildersTakeTheFreePlacesNearestWalkFirstAndNeverAcrossAWall) {
    // Everything east of the wall at x = 36 is another island. West of it a post every four
    // cells keeps the navigation nodes small, so that way lengths follow the distances.
    std::vector<std::pair<int, int>> posts{};
    for (int y = 3; y < 62; y += 4)
        for (int x = 3; x < 36; x += 4)
            posts.emplace_back(x, y);
    testsupport::setNavigationCells(posts, false);
    testsupport::setNavigationRect(36, 0, 36, 62, false);
    auto building = pivotSite(30.0f, 20.0f);
    auto across = citizen(38.5f, 20.5f, "builder");
    auto near = citizen(25.5f, 20.5f, "builder");
    auto busy = citizen(20.5f, 20.5f, "builder");
    auto far = citizen(10.5f, 20.5f, "builder");
    auto idle = citizen(31.5f, 22.5f, "");
    auto employed = citizen(24.5f, 20.5f, "builder");
    auto workplace = makeHouse(5.0f, 5.0f);
    workplace->workerCount = 0;
    workplace->maxWorkerCount = 1;
    employed->setWorkHouse(workplace.get());
    ASSERT_EQ(employed->getWorkHouse(), workplace.get());
    busy->addTaskWait(100000);
    busy->addTaskWait(100000);

    builderSlice();

    EXPECT_TRUE(pathsTaskRecords[PATH_TASK_FIND_BUILDER].started);
    EXPECT_EQ(near->getWorkHouse(), building.get());
    EXPECT_EQ(busy->getWorkHouse(), building.get()) << "a busy builder still joins";
    EXPECT_EQ(buildLog(), entry(near, true)) << "only the available one is handed to the script";
    EXPECT_EQ(building->getWorkerCount(), 2u);
    for (const auto& other : {across, far, idle})
        EXPECT_EQ(other->getWorkHouse(), nullptr);
    EXPECT_EQ(employed->getWorkHouse(), workplace.get());
    EXPECT_EQ(map().findBuilderTask.buildingUid, 0u);
    EXPECT_TRUE(map().findBuilderTask.getPaths().empty());

    // Full now: the next slice passes the site over and nobody else joins.
    builderSlice();
    EXPECT_EQ(far->getWorkHouse(), nullptr);
    EXPECT_EQ(buildLog(), "");
}

TEST_F(BuilderTaskTest, anUnservableFrontSiteIsPassedOverForTheNextQueuedOne) {
    auto builder = citizen(20.5f, 30.5f, "builder");
    struct Case {
        const char* name;
        std::function<void(LiveTestBuilding&)> spoil;
    };
    const Case cases[] = {
        {"paused", [](LiveTestBuilding& b) { b.paused = true; }},
        {"full", [](LiveTestBuilding& b) { b.workerCount = 2; }},
        {"built", [](LiveTestBuilding& b) { b.setCurrentState(BUILDING_BUILT); }},
        {"every pivot taken",
         [this](LiveTestBuilding& b) {
             // Another object within 0.5 of each pivot; the test adds them after the refill.
             for (const std::shared_ptr<Pivot>& pivot : b.pivots)
                 extraOccupied.push_back(OccupiedPoint{99999, pivot->position.x + 0.3f, pivot->position.z + 0.3f});
         }},
        {"nothing left to clear", [](LiveTestBuilding& b) { b.setCurrentState(BUILDING_PLACED); }},
    };
    for (const Case& c : cases) {
        auto front = pivotSite(30.0f, 30.0f);
        auto back = pivotSite(10.0f, 30.0f);
        extraOccupied.clear();
        c.spoil(*front);
        map().findtOccupiedPoints();
        map().occupiedPoints.insert(map().occupiedPoints.end(), extraOccupied.begin(), extraOccupied.end());
        map().findBuilderTask.start();
        map().findBuilderTask.perform();
        EXPECT_EQ(builder->getWorkHouse(), back.get()) << c.name;
        EXPECT_EQ(buildLog(), entry(builder, true)) << c.name;
        builder->setWorkHouse(nullptr);
        map().removeFromConstructionQueue(front->getUID());
        map().removeFromConstructionQueue(back->getUID());
    }
}

TEST_F(BuilderTaskTest, citizensWithoutARoleBuildRoadsAndTerraformingAreasOnly) {
    auto idle = citizen(20.5f, 40.5f, "");
    auto house = pivotSite(30.0f, 40.0f);
    builderSlice();
    EXPECT_EQ(idle->getWorkHouse(), nullptr) << "an ordinary building";
    map().removeFromConstructionQueue(house->getUID());

    auto way = site(30.0f, 40.0f, BUILDING_TERRAMORPHING, &road);
    builderSlice();
    EXPECT_EQ(idle->getWorkHouse(), way.get());
    EXPECT_EQ(buildLog(), entry(idle, true));
    idle->setWorkHouse(nullptr);
    map().removeFromConstructionQueue(way->getUID());

    auto area = site(30.0f, 40.0f, BUILDING_TERRAMORPHING, nullptr);
    addBuildPivot(*area, 32.5f, 40.5f);
    builderSlice();
    EXPECT_EQ(idle->getWorkHouse(), area.get());
}

TEST_F(BuilderTaskTest, carryingStageAndCarryingWorkWithTheirIcons) {
    struct StageCase {
        unsigned int state;
        bool complete;
        ResourceList stored;
        bool stage;
    };
    const StageCase stages[] = {
        {BUILDING_CONSTRUCTION, false, {}, true},  {BUILDING_CONSTRUCTION, true, {}, false},
        {BUILDING_DEMOLITION, false, {}, false},   {BUILDING_DEMOLITION, false, {{"logs", 1}}, true},
        {BUILDING_PLACED, false, {}, false},       {BUILDING_BUILT, false, {}, false},
    };
    for (const StageCase& c : stages) {
        LiveTestBuilding building(&hut);
        building.setCurrentState(c.state);
        if (c.complete)
            building.setFlag(COMPLETE);
        building.deposit(c.stored);
        EXPECT_EQ(LaborerBuildTask::isLaborerStage(building), c.stage) << c.state << " " << c.complete;
    }

    auto store = barn(40.0f, 40.0f, {{"logs", 10}, {"planks", 10}});
    store->appendPickReservation("planks", -10);
    struct WorkCase {
        const char* name;
        std::map<std::string, uint32_t> need;
        ResourceList stored;
        int32_t put;
        float radius;
        bool work;
        int icon;
        // Free room of the barn, which stores 20.
        uint32_t room = 1000;
    };
    const WorkCase cases[] = {
        {"missing logs a barn holds", {{"logs", 4}}, {}, 0, 100.0f, true, -1},
        {"the barn's planks are all promised", {{"planks", 4}}, {}, 0, 100.0f, false, 0},
        {"the only barn is beyond the radius", {{"logs", 4}}, {}, 0, 4.0f, false, 0},
        {"what is missing is on its way", {{"logs", 4}}, {}, 4, 100.0f, false, -1},
        {"stone beyond the need goes to the barn", {{"logs", 4}}, {{"logs", 4}, {"stone", 2}}, 0, 100.0f, true, -1},
        {"stone a barn takes in part", {}, {{"stone", 60}}, 0, 100.0f, true, -1, 5},
        {"a full barn takes no stone", {}, {{"stone", 60}}, 0, 100.0f, false, 12, 0},
        {"water no barn takes shows nothing", {}, {{"water", 2}}, 0, 100.0f, false, -1},
        {"clay no barn takes", {}, {{"clay", 2}}, 0, 100.0f, false, 12},
    };
    std::deque<BuildingConfig> kinds;
    for (const WorkCase& c : cases) {
        kinds.push_back(hut);
        kinds.back().buildResources = c.need;
        LiveTestBuilding building(&kinds.back());
        building.setPos(D3DXVECTOR2(35.0f, 40.0f));
        building.setCurrentState(BUILDING_CONSTRUCTION);
        building.deposit(c.stored);
        building.appendPutReservation("logs", c.put);
        setGameParam("findBuildResourcesRadius", c.radius);
        store->setCapacity(20 + c.room);
        EXPECT_EQ(LaborerBuildTask::hasLaborerWork(building), c.work) << c.name;
        for (uint32_t icon : {0u, 12u})
            EXPECT_EQ(building.isIconVisible(icon), static_cast<int>(icon) == c.icon) << c.name << " icon " << icon;
    }
}

TEST_F(BuilderTaskTest, labourersAreAskedInPathOrderUntilTheSiteTakesOne) {
    testsupport::setNavigationRect(36, 0, 36, 62, false);
    barn(20.0f, 10.0f, {{"logs", 10}});
    auto building = site(34.0f, 20.0f, BUILDING_CONSTRUCTION, &hut);
    auto across = citizen(38.5f, 19.5f, "");
    auto first = citizen(28.5f, 19.5f, "");
    auto second = citizen(22.5f, 19.5f, "");
    auto third = citizen(12.5f, 19.5f, "");
    auto child = makeCitizen(nullptr, 30.5f, 19.5f, 5);
    map().insertHuman(child);
    answer(first, -1);

    laborerSlice();
    EXPECT_TRUE(pathsTaskRecords[PATH_TASK_LABORER_BUILD].started);
    EXPECT_EQ(pathsTaskRecords[PATH_TASK_LABORER_BUILD].pathCount, 4u) << "grown citizens, no walk test";
    EXPECT_EQ(buildLog(), entry(first, false) + entry(second, false));

    // Everybody refuses: all reachable ones are asked, the site stays queued.
    answer(second, -1);
    answer(third, -2);
    laborerSlice();
    EXPECT_EQ(buildLog(), entry(first, false) + entry(second, false) + entry(third, false));
    const std::deque<uint32_t> queue = map().getConstructionQueue();
    EXPECT_EQ(queue, std::deque<uint32_t>{building->getUID()});
    EXPECT_EQ(map().laborerBuildTask.buildingUid, 0u);
    EXPECT_TRUE(map().laborerBuildTask.getPaths().empty());

    // A site without carrying work gets nobody and is passed over.
    building->setFlag(COMPLETE);
    laborerSlice();
    EXPECT_EQ(buildLog(), "");
}

TEST_F(BuilderTaskTest, aFreePivotIsClearOfOtherObjectsPointsAndWalkable) {
    testsupport::setNavigationRect(36, 0, 36, 62, false);
    auto walker = citizen(20.5f, 20.5f, "builder");
    auto other = citizen(30.5f, 30.5f, "");
    auto pivotAt = [](float x, float z) {
        Pivot pivot(true);
        pivot.position = D3DXVECTOR3(x, 0.0f, z);
        return pivot;
    };
    const Pivot crowded = pivotAt(25.0f, 25.0f), edge = pivotAt(27.0f, 25.0f), across = pivotAt(40.5f, 25.5f);
    map().occupiedPoints = {
        {other->getUID(), 25.49f, 25.0f},
        {other->getUID(), 27.5f, 25.0f},
        {walker->getUID(), 27.0f, 25.0f},
    };
    // 0.49 from another object takes a pivot, 0.5 leaves it free, the asker's own points never
    // count, and a pivot it cannot walk to is dropped.
    for (int draw = 0; draw < 16; ++draw)
        EXPECT_EQ(map().getFreePivot({crowded, edge, across}, walker.get()).position, edge.position);
    EXPECT_FALSE(map().getFreePivot({crowded, across}, walker.get()).isValid());
}

// Pivots among many occupied points: which pivots are free and which free one is drawn for
// each draw of the random sequence agree with a plain scan of every point and a list of the
// free pivots that drops each unwalkable draw, with more pivots than fit on the stack too.
TEST_F(BuilderTaskTest, freePivotsAmongManyPointsMatchAPlainScanDrawForDraw) {
    testsupport::setNavigationRect(36, 0, 36, 62, false);
    auto walker = citizen(20.5f, 20.5f, "builder");
    auto other = citizen(30.5f, 30.5f, "");
    std::vector<Pivot> pivots;
    for (int i = 0; i < 24; ++i) {
        Pivot pivot(true);
        // Every fourth across the blocked strip.
        pivot.position = D3DXVECTOR3(i % 4 == 3 ? 40.5f : 10.0f + static_cast<float>(i), 0.0f, 25.0f);
        pivots.push_back(pivot);
    }
    // Far points fill whole blocks; near ones sit at block edges and in the tail, some the
    // asker's own.
    std::vector<OccupiedPoint> points(50, OccupiedPoint{other->getUID(), 5.0f, 5.0f});
    points[15] = {other->getUID(), 10.2f, 25.0f};
    points[16] = {walker->getUID(), 11.0f, 25.3f};
    points[31] = {other->getUID(), 14.0f, 25.49f};
    points[32] = {other->getUID(), 15.5f, 25.0f};
    points[49] = {other->getUID(), 22.1f, 24.8f};
    const auto plainDraw = [&](const std::vector<Pivot>& asked) {
        std::vector<const Pivot*> free;
        for (const Pivot& pivot : asked)
            if (std::none_of(points.begin(), points.end(), [&](const OccupiedPoint& p) {
                    const float dx = pivot.position.x - p.x, dy = pivot.position.z - p.y;
                    return p.uid != walker->getUID() && dx * dx + dy * dy < 0.25f;
                }))
                free.push_back(&pivot);
        while (!free.empty()) {
            const size_t index = static_cast<size_t>(std::rand()) % free.size();
            if (walker->canWalk(free[index]->position))
                return free[index]->position;
            free.erase(free.begin() + static_cast<std::ptrdiff_t>(index));
        }
        return D3DXVECTOR3(-1.0f, -1.0f, -1.0f);
    };
    map().occupiedPoints = points;
    for (const size_t asked : {size_t(5), pivots.size()}) {
        const std::vector<Pivot> subset(pivots.begin(), pivots.begin() + static_cast<std::ptrdiff_t>(asked));
        for (unsigned seed = 1; seed <= 20; ++seed) {
            std::srand(seed);
            const D3DXVECTOR3 expected = plainDraw(subset);
            std::srand(seed);
            const Pivot drawn = map().getFreePivot(subset, walker.get());
            ASSERT_EQ(drawn.isValid() ? drawn.position : D3DXVECTOR3(-1.0f, -1.0f, -1.0f), expected)
                << asked << " pivots, seed " << seed;
        }
    }
    // The generator as at program start.
    std::srand(1);
}

TEST_F(BuilderTaskTest, anEmptyQueueMakesNoRequest) {
    citizen(20.5f, 20.5f, "builder");
    citizen(22.5f, 20.5f, "");
    builderSlice();
    laborerSlice();
    for (int record : {PATH_TASK_FIND_BUILDER, PATH_TASK_LABORER_BUILD}) {
        EXPECT_TRUE(pathsTaskRecords[record].started);
        EXPECT_EQ(pathsTaskRecords[record].pathCount, 0u);
    }
    EXPECT_EQ(buildLog(), "");
}

// Sites being cleared send their builders to what stands or lies in the way.
class BuilderClearingTest : public restest::ResourceMapTest {};

TEST_F(BuilderClearingTest, aClearedSiteTargetsItsFirstObstacleThenAPileThenNothing) {
    BuildingConfig kind;
    kind.name = "Shed";
    kind.type = Work;
    auto shed = [&](float x0, float y0) {
        auto building = std::make_shared<LiveTestBuilding>(&kind);
        building->setPos(D3DXVECTOR2(x0 + 1.0f, y0 + 1.0f));
        building->setCellArea(static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x0) + 1,
                              static_cast<int32_t>(y0) + 1);
        building->setCurrentState(BUILDING_PLACED);
        return building;
    };
    D3DXVECTOR3 target;
    // A bush is no obstacle; the tree inside is.
    auto wooded = shed(10.0f, 10.0f);
    place("bush", 10.5f, 10.5f);
    const GameResourceSource* tree = place("tree", 11.5f, 10.5f);
    const D3DXVECTOR3 treeAt = tree->getPos3D();
    place("rock", 14.5f, 10.5f);
    ASSERT_TRUE(FindBuilderTask::findClearingTarget(*wooded, target));
    EXPECT_EQ(target, treeAt);

    auto littered = shed(20.0f, 10.0f);
    place("bush", 20.5f, 10.5f);
    auto pile = ResourceOut::create(D3DXVECTOR2(21.5f, 11.5f), ResourceList{{"logs", 2}});
    map().insertResourceOut(pile);
    ASSERT_TRUE(FindBuilderTask::findClearingTarget(*littered, target));
    EXPECT_EQ(target, pile->getGroundPos());

    auto clear = shed(30.0f, 10.0f);
    EXPECT_FALSE(FindBuilderTask::findClearingTarget(*clear, target));
}

} // namespace
