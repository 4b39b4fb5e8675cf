// The helpers the map shares: the random pick and the checked conversion with their stops,
// the frustum box test, the map's script calls, the small operations of its classes and the
// release of the singletons that the map release deletes.
#include "tests/game/world/LiveWorldTestSupport.h"

#include <Navigation/MapQuadTree.h>
#include <engine/core/CheckedCast.h>
#include <engine/core/MathUtils.h>
#include <game/config/ResourceSourceConfig.h>
#include <game/map/Frustum.h>
#include <game/render/CrowRender.h>
#include <game/render/GullRender.h>
#include <game/world/Ability.h>
#include <game/world/GameResource.h>

#include <fstream>
#include <functional>
#include <iterator>

using namespace QNL;
using namespace QNL::livetest;

namespace {

// Runs the step in a child process that must stop; returns its last log record with the
// source location ("message\t[source | line]").
std::string helpersStopRecord(const std::function<void()>& step) {
    EXPECT_EXIT(
        {
            openLogFile();
            step();
        },
        testing::KilledBySignal(SIGABRT), "");
    std::ifstream in("log.log", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t end = text.rfind("] \n");
    if (end == std::string::npos)
        return "<no record>";
    const size_t start = text.rfind("] \n", end - 1);
    const size_t first = start == std::string::npos ? 0 : start + 3;
    const std::string record = text.substr(first, end + 1 - first);
    return record.substr(record.find('\t') + 1);
}

class MapHelpersWorldTest : public LiveWorldTest {};

TEST(MapHelpers, theRandomPickServesObjectListsAndStopsOnAnEmptyOne) {
    ObjectList<Ability> one;
    one.push_back(std::make_shared<Ability>("heal", "", 100, 1.0f));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(getRandomElement(one), one.front());
    std::srand(3);
    const int draw = std::rand();
    std::vector<std::string> names = {"a", "b", "c"};
    std::srand(3);
    EXPECT_EQ(getRandomElement(names), names[static_cast<size_t>(draw) % 3]);
    EXPECT_EQ(helpersStopRecord([] { getRandomElement(ObjectList<Human>()); }),
              "Error! Can't return random element from vector, vector empty!\t[stdafx | 139]");
}

TEST(MapHelpers, theCheckedConversionStopsOnTextThatIsNotWhollyANumber) {
    EXPECT_EQ(CheckedCast<unsigned>("4294967295"), 4294967295u);
    for (const char* text : {"12a", "", " 7"})
        EXPECT_EQ(helpersStopRecord([text] { CheckedCast<unsigned>(text); }),
                  std::string("Error! CheckedCast to unsigned int data: [") + text + "]\t[CSVReader | 19]");
}

TEST(MapHelpers, aBoxIsHiddenOnlyWhenWhollyBehindOnePlane) {
    // The unit cube's frustum: x >= 0, x <= 1, y >= 0.
    Frustum frustum;
    frustum.addPlane(1.0f, 0.0f, 0.0f, 0.0f);
    frustum.addPlane(-1.0f, 0.0f, 0.0f, 1.0f);
    frustum.addPlane(0.0f, 1.0f, 0.0f, 0.0f);
    const struct {
        D3DXVECTOR3 min, max;
        bool visible;
    } cases[] = {
        {{0.2f, 0.2f, 0.2f}, {0.8f, 0.8f, 0.8f}, true},     // inside
        {{-1.0f, 0.2f, 0.0f}, {0.5f, 0.5f, 1.0f}, true},    // straddling a plane
        {{-3.0f, -3.0f, -3.0f}, {4.0f, 4.0f, 4.0f}, true},  // around the frustum
        {{-2.0f, 0.0f, 0.0f}, {-0.5f, 1.0f, 1.0f}, false},  // behind x >= 0
        {{0.2f, -2.0f, 0.0f}, {0.5f, -0.1f, 1.0f}, false},  // behind y >= 0
        {{-2.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 1.0f}, true},    // touching the plane is not behind it
    };
    for (const auto& c : cases)
        EXPECT_EQ(Frustum::intersectsBox(frustum, c.min, c.max), c.visible) << c.min.x << "," << c.min.y;
    // Planes past the count take no part; a frustum holds ten at most.
    frustum.planeCount = 2;
    EXPECT_TRUE(Frustum::intersectsBox(frustum, {0.2f, -2.0f, 0.0f}, {0.5f, -0.1f, 1.0f}));
    for (int i = 0; i < 12; ++i)
        frustum.addPlane(0.0f, 0.0f, 1.0f, 0.0f);
    EXPECT_EQ(frustum.getPlaneCount(), Frustum::maxPlanes);
}

TEST_F(MapHelpersWorldTest, smallOperationsOfTheMapsClasses) {
    EXPECT_FLOAT_EQ(vec3Length(D3DXVECTOR3(3.0f, 4.0f, 12.0f)), 13.0f);

    GameConfig* config = GameConfig::getInstance();
    const std::vector<std::string> kinds = config->wildAnimals;
    config->wildAnimals.clear();
    EXPECT_EQ(config->getRandomGeneratedAnimal(), "");
    config->wildAnimals = {"deer"};
    EXPECT_EQ(config->getRandomGeneratedAnimal(), "deer");
    config->wildAnimals = kinds;

    ResourceSourceConfig source;
    GameGrowingResource grown(source, 1234);
    grown.setPos(D3DXVECTOR2(3.0f, 4.0f));
    GameGrowingResource copy(grown);
    EXPECT_EQ(copy.getUID(), grown.getUID());
    EXPECT_EQ(copy.getPos(), grown.getPos());
    EXPECT_EQ(copy.getLifeTime(), 1234u);
    EXPECT_FLOAT_EQ(copy.getAngle(), grown.getAngle());
    EXPECT_EQ(copy.getCfg(), &source);
    EXPECT_EQ(copy.getLuaClassName(), "GameGrowingResource");
    GameGrowingResource other(source, 1);
    other = grown;
    EXPECT_EQ(other.getUID(), grown.getUID());
    EXPECT_EQ(other.getLifeTime(), 1234u);
}

TEST_F(MapHelpersWorldTest, theMapReleaseDeletesTheBirdRenderersThePathFinderAndTheScriptMachine) {
    // In a child: the release deletes the script machine that other tests share.
    EXPECT_EXIT(
        {
            GullRender::getInstance();
            CrowRender::getInstance();
            const bool hadPathFinder = GameMap::getInstance()->getPathfinder() != nullptr;
            GameMap::getInstance()->releaseMap();
            // The one map quad tree went with the path finder: the next level may make its own.
            const bool gone = hadPathFinder && !GameMap::getInstance()->getPathfinder() &&
                              MapQuadTree::optimizedDataUsers.load() == 0 && !GullRender::hasInstance() &&
                              !CrowRender::hasInstance() && GullRender::liveCount() == 0 &&
                              CrowRender::liveCount() == 0 && !GameLuaMachine::hasInstance();
            // Without instances the release deletes nothing.
            GameMap::getInstance()->releaseMap();
            std::exit(gone ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(MapHelpersWorldTest, theMapCallsItsScriptMethodsWithTheirArguments) {
    runScript(R"(
        got = ''
        function GameMap:initFirstPersonWindow(object, window)
            got = got .. 'fp:' .. tostring(object:getUID()) .. ':' .. type(window) .. ';'
        end
        function GameMap:cameraAnimationTransform(position, count)
            got = got .. 'cam:' .. position.x .. ',' .. position.y .. ',' .. position.z .. ':' .. count .. ';'
        end)");
    auto citizen = makeCitizen(nullptr, 5.0f, 5.0f);
    GameMap* map = GameMap::getInstance();
    map->initFirstPersonWindow(citizen.get(), nullptr);
    map->cameraAnimationTransform(D3DXVECTOR3(1.5f, 2.0f, -3.0f), 4000000000u);
    lua_State* L = GameLuaMachine::getInstance()->getMainState();
    LuaMutexGuard lock(L);
    lua_getglobal(L, "got");
    EXPECT_EQ(std::string(lua_tostring(L, -1)),
              "fp:" + std::to_string(citizen->getUID()) + ":nil;cam:1.5,2,-3:4000000000;");
    lua_pop(L, 1);
}

TEST_F(MapHelpersWorldTest, aSavedAbilityTakesItsStateAndTimerWithoutNotifying) {
    Ability ability("heal", "", 5000, 2.0f);
    int notified = 0;
    ability.callback = [&notified](bool) { ++notified; };
    ability.restoreState(false, 1200);
    EXPECT_FALSE(ability.getState());
    EXPECT_EQ(ability.getElapsed(), 1200u);
    EXPECT_EQ(notified, 0);
}

} // namespace
