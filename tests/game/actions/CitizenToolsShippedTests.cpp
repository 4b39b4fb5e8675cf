// The first-person citizen tools with the shipped data: the shipped abilities, whose keys run
// the map's prepare functions that make the tools current; the built bow and arrow; the
// shipped citizen script that predicts an arrow's flight, flies it and strikes what it meets;
// and tree planting through its key where the citizen aims; the blessing and rain, which their
// keys spend at once around the citizen.
#include "tests/game/actions/ToolTestAccess.h"
#include "tests/game/actions/ToolViewSupport.h"
#include "tests/game/world/LiveWorldTestSupport.h"
#include "tests/support/BuiltCharacters.h"
#include "tests/support/LogMessages.h"
#include "tests/support/ScriptValues.h"

#include <game/actions/ActionCitizenBow.h>
#include <game/actions/ActionCitizenGame.h>
#include <game/actions/ActionCitizenTreePlanting.h>
#include <game/actions/ActionManager.h>
#include <game/app/Brackenmoor.h>
#include <game/config/ConfigDifficult.h>
#include <game/config/DiscoveryConfig.h>
#include <game/config/GameConfig.h>
#include <game/config/ResourceConfig.h>
#include <game/input/CameraBase.h>
#include <game/input/CameraManager.h>
#include <game/input/GameInput.h>
#include <game/render/WorldRenderer.h>
#include <game/script/GameLuaMachine.h>
#include <game/terrain/HeightMap.h>
#include <game/world/Ability.h>
#include <game/world/GameTime.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <utility>
#include <string>
#include <vector>

using namespace QNL;

namespace citizentoolsshipped {

namespace fs = std::filesystem;

constexpr float groundHeight = 2.0f;

class ShippedCitizenToolsTest : public livetest::LiveWorldTest, protected tooltest::ToolTestAccess {
protected:
    ShippedCitizenToolsTest() : bowFiles(testsupport::copyBuiltCharacter("bow")) {
        const std::string scripts = std::string(BRK_SOURCE_DIR) + "/data/scripts/";
        runScript("dofile('" + scripts + "savemanager.lua') dofile('" + scripts + "citizens/Bow.lua') dofile('" + scripts +
                  "firstperson.lua') dofile('" +
                  scripts + "level/sky.lua')");
        fs::create_directories("models/objects");
        for (const char* file : {"arrow.prefab", "arrow.mdl"})
            fs::copy_file(fs::path(BRK_PACKS_DIR) / ".." / "models-staging/objects" / file,
                          fs::path("models/objects") / file, fs::copy_options::overwrite_existing);
        std::vector<float>& heights = map().getHeightMap().getHeights();
        std::fill(heights.begin(), heights.end(), groundHeight);
        map().createAbilities();
        citizen = makeCitizen(&citizenKind, 28.0f, 32.0f);
        map().insertHuman(citizen);
        Game::instance().setWorkerControlled(citizen.get());
        savedMode = Game::instance().gameMode;
        Game::instance().gameMode = GAME_MODE_CITIZEN;
        EventSystem::getInstance()->takeAll();
    }
    ~ShippedCitizenToolsTest() override {
        manager().resetAction();
        runScript("forgetArrows()");
        Game::instance().gameMode = savedMode;
        releaseWorld();
        EventSystem::getInstance()->takeAll();
        testsupport::removeFiles(bowFiles);
        std::error_code ignored;
        fs::remove_all("models/objects", ignored);
    }


    static double number(const std::string& expression) { return testsupport::scriptNumber(expression); }
    // Shoots from (x, y, z) toward (dx, dy, dz) at the speed as the bow tool does.
    void shoot(const D3DXVECTOR3& from, const D3DXVECTOR3& direction, float speed, unsigned value) {
        char chunk[256];
        std::snprintf(chunk, sizeof(chunk),
                      "shooter:arrowShot(D3DXVECTOR3(%g, %g, %g), Vec3Normalize(D3DXVECTOR3(%g, %g, %g)), %g, %u)",
                      from.x, from.y, from.z, direction.x, direction.y, direction.z, speed, value);
        test::setScriptGlobal("shooter", citizen.get(), "Citizen");
        runScript(chunk);
    }
    // The interface's frames over the seconds, which fly the arrows on.
    static void flyFor(float seconds, float frame = 0.016f) {
        const auto ms = static_cast<uint64_t>(std::lround(frame * 1000.0f));
        for (float t = 0.0f; t < seconds; t += frame)
            map().updateGUI(ms);
    }
    std::shared_ptr<Animal> posedDeer(float x, float z) {
        std::shared_ptr<Animal> deer = makeAnimal(deerKind, x, z, 5, true);
        const std::shared_ptr<SkeletalCharacter>& character = deer->getCharacter();
        D3DXMATRIX world(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, groundHeight, z, 1);
        character->setTransform(world);
        character->update(0.0f);
        EXPECT_TRUE(character->updatePose());
        map().insertAnimal(deer);
        return deer;
    }

    // The ability events (18) posted since the last call, by their text.
    static std::vector<std::string> abilityEvents() {
        std::vector<std::string> names;
        for (const GameEvent& event : EventSystem::getInstance()->takeAll())
            if (event.id == 18)
                names.push_back(event.text);
        return names;
    }

    std::vector<fs::path> bowFiles;
    HumanConfig citizenKind = walkerKind("Citizen");
    AnimalConfig deerKind = livetest::makeKind("deer", "WildAnimal", true);
    int32_t savedMode = 0;
    std::shared_ptr<Human> citizen;
};

TEST_F(ShippedCitizenToolsTest, TheBowKeyStartsTheBowAndReleasingShootsAnArrowThatLands) {
    AbilityScript* shooting = map().findAbility("shooting");
    ASSERT_NE(shooting, nullptr) << "the shipped abilities";
    ASSERT_EQ(map().getAbility(2), shooting) << "key 3";
    btnAbility3();
    auto* bow = dynamic_cast<ActionCitizenBow*>(manager().getAction());
    ASSERT_NE(bow, nullptr) << "the map's prepareBow made the bow current";
    EXPECT_EQ(bow->bowAbility, shooting);
    EXPECT_EQ(bow->shotValue, static_cast<uint32_t>(number("arrowDamage")));
    ASSERT_TRUE(bow->bowCharacter);
    EXPECT_TRUE(bow->arrowBrush.isValid()) << "the built arrow prefab";

    // The aim follows the game's camera: a fresh one, so that the shot's way is known.
    CameraManager::getInstance()->reset();
    bow->getController()->onGuiMouseDown(nullptr, 0, 0, 0);
    ASSERT_TRUE(bow->aiming);
    bow->onUpdateSkeleton();
    EXPECT_GE(bow->ribbon.size(), 6u) << "the citizen's script predicts the flight";
    bow->getController()->onMouseUp(nullptr, 0, 0, 1 - ActionController::secondaryDeviceButton());
    ASSERT_EQ(number("#arrowsInFlight"), 1.0) << "released: one arrow flies";
    EXPECT_EQ(number("arrowsInFlight[1].value"), number("arrowDamage"));
    const float speed = GameConfig::getInstance()->params.getFloat("arrowSpeed");
    EXPECT_NEAR(number("(function(v) return math.sqrt(v.x * v.x + v.y * v.y + v.z * v.z) end)"
                       "(arrowsInFlight[1].velocity)"),
                speed, 1e-3);
    bool used = false;
    for (const GameEvent& event : EventSystem::getInstance()->takeAll())
        used = used || (event.id == 18 && event.text == "shooting");
    EXPECT_TRUE(used) << "the shot spent the ability";
    EXPECT_EQ(map().getActiveAbility(), shooting) << "cooling down";

    // Over flat ground the arrow comes down within its longest flight and stays stuck there.
    flyFor(4.0f);
    ASSERT_EQ(number("#arrowsInFlight"), 1.0);
    EXPECT_EQ(number("arrowsInFlight[1].stuck and 1 or 0"), 1.0);
    EXPECT_NEAR(number("arrowsInFlight[1].position.y"), groundHeight, 0.05);
    // A stuck arrow goes after a while.
    flyFor(21.0f, 0.5f);
    EXPECT_EQ(number("#arrowsInFlight"), 0.0);

    // Once the ability is ready again the bow draws anew.
    map().updateAbilities(shooting->getPeriod());
    manager().processAction();
    bow->getController()->onGuiMouseDown(nullptr, 0, 0, 0);
    EXPECT_TRUE(bow->aiming);
}

TEST_F(ShippedCitizenToolsTest, AnArrowStrikesTheFirstThingOnItsWayAsTheFlightPredicted) {
    const std::shared_ptr<Animal> deer = posedDeer(35.0f, 20.0f);
    const uint32_t health = deer->getHealth();
    const struct Case {
        const char* what;
        D3DXVECTOR3 from, direction;
        bool strikesDeer;
    } cases[] = {{"level at the deer", {20.0f, groundHeight + 0.5f, 20.0f}, {1.0f, 0.02f, 0.0f}, true},
                 {"past the deer", {20.0f, groundHeight + 0.5f, 20.0f}, {1.0f, 0.1f, 1.0f}, false},
                 {"into the ground", {20.0f, groundHeight + 1.5f, 20.0f}, {1.0f, -0.5f, -1.0f}, false}};
    for (const Case& c : cases) {
        const std::string trajectory = "shooter:getArrowTrajectory(D3DXVECTOR3(" + std::to_string(c.from.x) + ", " +
                                       std::to_string(c.from.y) + ", " + std::to_string(c.from.z) +
                                       "), Vec3Normalize(D3DXVECTOR3(" + std::to_string(c.direction.x) + ", " +
                                       std::to_string(c.direction.y) + ", " + std::to_string(c.direction.z) +
                                       ")), 45)";
        test::setScriptGlobal("shooter", citizen.get(), "Citizen");
        runScript("predicted = " + trajectory);
        const D3DXVECTOR3 end(static_cast<float>(number("predicted[#predicted].x")),
                              static_cast<float>(number("predicted[#predicted].y")),
                              static_cast<float>(number("predicted[#predicted].z")));
        EXPECT_GE(number("#predicted"), 2.0) << c.what;
        const uint32_t before = deer->getHealth();
        shoot(c.from, c.direction, 45.0f, 50);
        flyFor(3.0f);
        if (c.strikesDeer) {
            EXPECT_EQ(deer->getHealth(), before - 50) << c.what;
            EXPECT_EQ(number("#arrowsInFlight"), 0.0) << "an arrow that struck an animal is gone";
            EXPECT_NEAR(end.x, 35.0f, 1.0f) << "the prediction ends at the deer";
            EXPECT_TRUE(testsupport::logContains("arrow hit")) << c.what;
        } else {
            EXPECT_EQ(deer->getHealth(), before) << c.what;
            ASSERT_EQ(number("#arrowsInFlight"), 1.0) << c.what;
            EXPECT_EQ(number("arrowsInFlight[1].stuck and 1 or 0"), 1.0) << c.what;
            // Where it stuck is where the prediction ended.
            EXPECT_NEAR(number("arrowsInFlight[1].position.x"), end.x, 0.5) << c.what;
            EXPECT_NEAR(number("arrowsInFlight[1].position.z"), end.z, 0.5) << c.what;
            EXPECT_NEAR(end.y, groundHeight, 0.05) << c.what;
            runScript("forgetArrows()");
        }
    }
    EXPECT_LT(deer->getHealth(), health);
    // A second hit kills it: the kill is announced with the shooter.
    shoot(D3DXVECTOR3(20.0f, groundHeight + 0.5f, 20.0f), D3DXVECTOR3(1.0f, 0.02f, 0.0f), 45.0f, 1000);
    flyFor(1.0f);
    EXPECT_EQ(deer->getHealth(), 0u);
    bool killed = false;
    for (const GameEvent& event : EventSystem::getInstance()->takeAll())
        killed = killed || (event.id == 39 && event.text == std::to_string(citizen->getUID()));
    EXPECT_TRUE(killed);
}

TEST_F(ShippedCitizenToolsTest, AnArrowIntoWaterOrTheSkyIsGone) {
    // The land below the water level around (50, 50).
    std::vector<float>& heights = map().getHeightMap().getHeights();
    const uint32_t side = map().getLandSize();
    for (uint32_t y = 40; y < side; ++y)
        for (uint32_t x = 40; x < side; ++x)
            heights[y * side + x] = -3.0f;
    const struct Case {
        const char* what;
        D3DXVECTOR3 from, direction;
        float seconds;
    } cases[] = {{"into the water", {48.0f, 1.0f, 48.0f}, {0.3f, -1.0f, 0.3f}, 1.0f},
                 {"up and away", {20.0f, groundHeight + 1.0f, 20.0f}, {0.0f, 1.0f, 0.0f}, 4.5f}};
    for (const Case& c : cases) {
        shoot(c.from, c.direction, 45.0f, 50);
        ASSERT_EQ(number("#arrowsInFlight"), 1.0) << c.what;
        flyFor(c.seconds, 0.05f);
        EXPECT_EQ(number("#arrowsInFlight"), 0.0) << c.what;
    }
}

TEST_F(ShippedCitizenToolsTest, WithoutTheArrowModelTheArrowStillFliesAndStrikes) {
    fs::remove("models/objects/arrow.prefab");
    const std::shared_ptr<Animal> deer = posedDeer(35.0f, 20.0f);
    const uint32_t before = deer->getHealth();
    shoot(D3DXVECTOR3(20.0f, groundHeight + 0.5f, 20.0f), D3DXVECTOR3(1.0f, 0.02f, 0.0f), 45.0f, 30);
    flyFor(1.0f);
    EXPECT_EQ(deer->getHealth(), before - 30);
    EXPECT_EQ(number("#arrowsInFlight"), 0.0);
}

TEST_F(ShippedCitizenToolsTest, ThePlantingKeyStartsTreePlantingThatPlantsWhereTheCitizenAims) {
    // The view looks straight down on (32, 32), 4 east of the citizen.
    toolview::TopDownView view;
    runScript(toolview::shippedFunction("GameMap:onActionProcess"));
    AbilityScript* planting = map().findAbility("tree_planting");
    ASSERT_NE(planting, nullptr);
    ASSERT_EQ(map().getAbility(3), planting) << "key 4";
    btnAbility4();
    auto* tool = dynamic_cast<ActionCitizenTreePlanting*>(manager().getAction());
    ASSERT_NE(tool, nullptr) << "the map's prepareTreePlanting made the tool current";
    EXPECT_EQ(tool->ability, planting);
    ASSERT_FALSE(tool->treeName.empty()) << "a shipped tree kind";
    EXPECT_EQ(GameConfig::getInstance()->getResourceSourceCfg(tool->treeName).resourceClass, 1u);

    // Where the shipped values let a tree grow, and where not.
    const float reach = tool->getRangeRadius();
    const struct Case {
        const char* what;
        D3DXVECTOR2 point;
        bool plantable;
    } cases[] = {{"before the citizen", {32.0f, 32.0f}, true},
                 {"at the edge of the reach", {28.0f + reach, 32.0f}, true},
                 {"beyond the reach", {28.5f + reach, 32.0f}, false}};
    for (const Case& c : cases)
        EXPECT_EQ(tool->isInRange(c.point) && tool->canPlantAt(c.point), c.plantable) << c.what;
    const auto click = [tool](bool left) {
        auto& c = static_cast<ActionControllerAnyClick&>(*tool->getController());
        const int leftButton = mouseRightHanded ? 0 : 1;
        c.button = left ? leftButton : 1 - leftButton;
        c.completed = true;
    };
    const auto trees = [] {
        map().addNewResourceSourcesToGrid(false);
        map().clearNewResourceSources();
        return map().bigResourceGrid->getResourceCount();
    };
    const size_t before = trees();
    click(true);
    manager().processAction();
    ASSERT_EQ(trees(), before + 1) << "a tree where the view's centre meets the ground";
    EXPECT_EQ(manager().getAction(), tool) << "the tool stays for the next tree";
    EXPECT_TRUE(testsupport::logContains("tree planted by")) << "the map's onTreePlanted";
    EXPECT_EQ(map().getActiveAbility(), planting) << "cooling down";
    EXPECT_FALSE(tool->canPlantAt(D3DXVECTOR2(32.0f, 34.0f))) << "beside the new tree";

    // While the ability cools down a click plants nothing; after it, not on the same spot.
    click(true);
    manager().processAction();
    EXPECT_EQ(trees(), before + 1);
    map().updateAbilities(planting->getPeriod());
    click(true);
    manager().processAction();
    EXPECT_EQ(trees(), before + 1) << "the spot is taken";
    click(false);
    manager().processAction();
    EXPECT_NE(manager().getAction(), tool) << "the other button ends it";
}

// The physical left button performs what the citizen can do in front of it, the right one only
// asks, for either hand setting (the GUI numbers the buttons after the hand).
TEST_F(ShippedCitizenToolsTest, TheFirstPersonToolPerformsOnThePhysicalLeftButtonForEitherHand) {
    runScript("drops = 0 function Citizen:playerDropResource() drops = drops + 1 end");
    GameConfig* config = GameConfig::getInstance();
    ResourceCfgs* shippedResources = config->resourceCfgs;
    ResourceCfgs resources;
    resources["wood"].name = "wood";
    resources["wood"].weight = 1;
    config->resourceCfgs = &resources;
    // The first-person view looks from the citizen.
    CameraManager::getInstance()->reset();
    CameraBase* camera = Game::instance().getCameraManager().getCamera();
    ASSERT_NE(camera, nullptr);
    camera->setPos(D3DXVECTOR3(28.0f, groundHeight + 1.5f, 32.0f));
    camera->update(16);
    for (const bool rightHanded : {true, false}) {
        SCOPED_TRACE(rightHanded);
        mouseRightHanded = rightHanded;
        const int leftButton = rightHanded ? 0 : 1;
        manager().setDefaultAction();
        auto* tool = dynamic_cast<ActionCitizenGame*>(manager().getAction());
        ASSERT_NE(tool, nullptr);
        citizen->setResourceCount("wood", 1);
        const double before = number("drops");
        const auto click = [tool](int button) {
            static_cast<ActionControllerAnyClick&>(*tool->getController()).onGuiMouseDown(nullptr, 0, 0, button);
            EXPECT_TRUE(tool->process());
        };
        click(1 - leftButton);
        EXPECT_EQ(tool->helpAction, 8) << "open ground before a citizen with a load";
        EXPECT_EQ(number("drops"), before) << "the right button only asks";
        click(leftButton);
        EXPECT_EQ(number("drops"), before + 1) << "the left button drops";
        citizen->clearStorage();
    }
    mouseRightHanded = true;
    config->resourceCfgs = shippedResources;
}

// The range circle of the planting tool stands where the camera is.
TEST_F(ShippedCitizenToolsTest, ThePlantingRangeCircleStandsAtTheCamera) {
    btnAbility4();
    auto* tool = dynamic_cast<ActionCitizenTreePlanting*>(manager().getAction());
    ASSERT_NE(tool, nullptr);
    CameraBase* camera = Game::instance().getCameraManager().getCamera();
    ASSERT_NE(camera, nullptr);
    camera->setPos(D3DXVECTOR3(30.5f, 3.0f, 33.25f));
    float x = 0.0f, z = 0.0f;
    tool->getRangeCenter(x, z);
    EXPECT_EQ(std::make_pair(x, z), std::make_pair(30.5f, 33.25f));
}

TEST_F(ShippedCitizenToolsTest, TheGroundLevelledForTheLandingTakesATree) {
    // A new level on low land around the landing levels the landing to 1 m, where the
    // settlement stands.
    std::vector<float>& heights = map().getHeightMap().getHeights();
    std::fill(heights.begin(), heights.end(), -2.0f);
    map().getHeightMap().flattenLandingArea(32, 32, static_cast<int32_t>(getLandingAreaSize(false)));
    btnAbility4();
    auto* tool = dynamic_cast<ActionCitizenTreePlanting*>(manager().getAction());
    ASSERT_NE(tool, nullptr);
    for (const D3DXVECTOR2& point :
         {D3DXVECTOR2(32.0f, 32.0f), D3DXVECTOR2(34.0f, 37.0f), D3DXVECTOR2(24.0f, 30.0f)}) {
        ASSERT_EQ(map().getHeightMap().getHeight(point.x, point.y), 1.0f) << point.x << ", " << point.y;
        EXPECT_TRUE(tool->isInRange(point) && tool->canPlantAt(point)) << point.x << ", " << point.y;
    }
}

TEST_F(ShippedCitizenToolsTest, TheBlessingKeyBlessesTheCitizensAroundAndCoolsDown) {
    AbilityScript* blessing = map().findAbility("harvest_blessing");
    ASSERT_NE(blessing, nullptr);
    ASSERT_EQ(map().getAbility(0), blessing) << "key 1";
    const float radius = blessing->getRadius();
    ASSERT_GT(radius, 2.0f);
    std::shared_ptr<Human> near = makeCitizen(&citizenKind, 28.0f + radius - 1.0f, 32.0f);
    std::shared_ptr<Human> far = makeCitizen(&citizenKind, 28.0f, 32.0f + radius + 1.0f);
    map().insertHuman(near);
    map().insertHuman(far);
    livetest::runAgentsSlice(16); // the agents' grid, which the map's radius queries read

    btnAbility1();
    EXPECT_EQ(abilityEvents(), std::vector<std::string>{"harvest_blessing"});
    EXPECT_TRUE(citizen->haveBuff("blessing")) << "the citizen who called it";
    EXPECT_TRUE(near->haveBuff("blessing"));
    EXPECT_FALSE(far->haveBuff("blessing")) << "beyond the radius";
    EXPECT_TRUE(testsupport::logContains("blessing at")) << "the map's castBlessing";
    EXPECT_EQ(map().getActiveAbility(), blessing) << "cooling down";

    // Cooling down, the key spends nothing and no other ability is offered either.
    map().updateAbilities(blessing->getPeriod() - 1);
    btnAbility1();
    btnAbility2();
    EXPECT_TRUE(abilityEvents().empty());
    map().updateAbilities(1);
    EXPECT_EQ(map().getActiveAbility(), nullptr);
    btnAbility1();
    EXPECT_EQ(abilityEvents(), std::vector<std::string>{"harvest_blessing"})
        << "ready again after its timeout";
}

TEST_F(ShippedCitizenToolsTest, TheRainKeyMakesAShowerAndPutsOutTheFiresAround) {
    // The shipped climate, dry at the fixture's time.
    runScript("yearSeconds = 12000 " + toolview::shippedFunction("GameMap:calculateRainFall"));
    GameTime* clock = GameTime::getInstance();
    clock->scriptWeather = false;
    GameTime::emptyCaches();
    ASSERT_EQ(clock->getRainFallPositive(), 0);

    AbilityScript* rain = map().findAbility("rain");
    ASSERT_NE(rain, nullptr);
    ASSERT_EQ(map().getAbility(1), rain) << "key 2";
    const float radius = rain->getRadius();
    BuildingConfig burnable;
    burnable.extinguishCount = 5;
    const auto burning = [&](float x, float y) {
        std::shared_ptr<livetest::LiveTestBuilding> house = makeHouse(x, y, &burnable);
        house->startFire();
        EXPECT_TRUE(house->getWorkStatus(BURNING));
        return house;
    };
    const std::shared_ptr<livetest::LiveTestBuilding> near = burning(28.0f, 32.0f + radius - 2.0f);
    const std::shared_ptr<livetest::LiveTestBuilding> far = burning(28.0f + radius + 2.0f, 32.0f);
    EventSystem::getInstance()->takeAll();

    btnAbility2();
    EXPECT_EQ(abilityEvents(), std::vector<std::string>{"rain"});
    EXPECT_TRUE(testsupport::logContains("rain at")) << "the map's castRain";
    clock->time += 1000;
    EXPECT_GT(clock->getRainFallPositive(), 0) << "the shower";
    near->updateFire(1);
    far->updateFire(1);
    EXPECT_FALSE(near->getWorkStatus(BURNING)) << "put out";
    EXPECT_TRUE(far->getWorkStatus(BURNING)) << "beyond the radius";

    // The shower goes with a save and comes back with its load.
    GameLuaMachine* machine = GameLuaMachine::getInstance();
    const std::map<std::string, std::string> saved = machine->callSave();
    EXPECT_EQ(saved.count("rain_shower"), 1u);
    runScript("forgetShower()");
    GameTime::emptyCaches();
    EXPECT_EQ(clock->getRainFallPositive(), 0) << "forgotten";
    machine->callLoad(saved);
    GameTime::emptyCaches();
    EXPECT_GT(clock->getRainFallPositive(), 0) << "loaded";
    // The loaded level's preparation for play keeps it: it rained before the save and was dry
    // after the load.
    runScript(toolview::shippedFunction("GameMap:onCreateLevel", "level.lua"));
    map().onCreateLevel(false);
    GameTime::emptyCaches();
    EXPECT_GT(clock->getRainFallPositive(), 0) << "forgotten by the loaded level's preparation";

    btnAbility2();
    EXPECT_TRUE(abilityEvents().empty()) << "cooling down";
    const int32_t seconds = static_cast<int32_t>(number("abilityShowerSeconds"));
    ASSERT_GT(seconds, 1);
    clock->time += static_cast<uint64_t>(seconds) * 1000;
    EXPECT_EQ(clock->getRainFallPositive(), 0) << "the shower is over";
    clock->scriptWeather = true;
    GameTime::emptyCaches();
}

} // namespace citizentoolsshipped
