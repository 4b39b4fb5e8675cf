// The shipped citizen class's idle planning: a hungry citizen without a house walks to the
// nearest store with food and eats there, driven frame by frame through the map's simulation
// step; every other citizen, and every stranger, plans its idle time as the built-in planning.
#include "tests/game/citizens/NeedsTestSupport.h"
#include "tests/support/DisastersMode.h"

#include <game/world/StatusIcons.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using namespace QNL;
using namespace QNL::needstest;

namespace {

constexpr uint64_t mealFrameMs = 500;

class CitizenHomelessMealTest : public NeedsWorldTest {
protected:
    CitizenHomelessMealTest() {
        initBuildingStatusIcons();
        initCitizenIcons();
        test::useShippedBuildingScripts();
        runScript("require 'scripts/buildings' require 'scripts/citizens' "
                  "NativeCitizen = citizenClass('NativeCitizen')");
        // Bread fills a fifth of the stomach.
        shippedKind = minutesKind("Citizen");
        nativeKind = shippedKind;
        nativeKind.luaClass = "NativeCitizen";
        strangerKind = shippedKind;
        strangerKind.luaClass = "Nomad";
        strangerKind.isCitizen = false;
        goods("bread", 60000, 0);
        for (auto& entry : diseases_)
            entry.second.diseaseChance = 0.0f;
        declining_ = {0.0f};

        storeKind.name = "Granary";
        storeKind.luaClass = "Barn";
        storeKind.storageClass = storageClassResource;
        store = building(30.0f, 34.0f, &storeKind);
        store->setResourceCount("bread", 40);
        houseKind.setType(House);
        houseKind.luaClass = "House";
        house = building(18.0f, 18.0f, &houseKind);
    }

    ~CitizenHomelessMealTest() override { releaseWorld(); }

    std::shared_ptr<Human> settler(const HumanConfig& of, uint32_t satiety) {
        auto made = std::make_shared<Human>(true, 20, &of, "");
        EXPECT_TRUE(made->initFromConfig(D3DXVECTOR3(24.0f, 0.0f, 24.0f)));
        made->foodTimes = {FoodTime{vitaminHash("grain"), 0}};
        made->setSatiety(satiety);
        return made;
    }

    HumanConfig shippedKind;
    HumanConfig nativeKind;
    HumanConfig strangerKind;
    BuildingConfig storeKind;
    std::shared_ptr<NeedsBuilding> store;
    std::shared_ptr<NeedsBuilding> house;
    testsupport::DisastersMode quietDays{false};
};

TEST_F(CitizenHomelessMealTest, aHungryHomelessCitizenEatsAtTheNearestStoreAndLives) {
    // Hungry, and starved within 30 game seconds unless it eats.
    auto homeless = settler(shippedKind, 30000);
    GameMap::getInstance()->insertHuman(homeless);
    std::srand(20);
    std::vector<std::string> hints;
    uint32_t lowest = homeless->getSatiety();
    for (int i = 0; i < 240 && GameMap::getInstance()->getHuman(homeless->getUID()); ++i) {
        simulationFrame(mealFrameMs);
        const std::string hint = homeless->getTextHint();
        if (hints.empty() || hint != hints.back())
            hints.push_back(hint);
        lowest = std::min(lowest, homeless->getSatiety());
    }
    ASSERT_TRUE(GameMap::getInstance()->getHuman(homeless->getUID())) << "it starved";
    EXPECT_GT(lowest, 0u);
    EXPECT_NE(std::find(hints.begin(), hints.end(), "@hint_eat@"), hints.end());
    // Four loaves meet its need of 270,000 (need over food value, rounded down).
    EXPECT_EQ(store->getResourceCount("bread"), 36u);
    EXPECT_GT(homeless->getSatiety(), shippedKind.criticalSatiety);
    EXPECT_EQ(homeless->getHouse(), nullptr);
    homeless->releaseIcons();
}

TEST_F(CitizenHomelessMealTest, everyoneElseIdlesAsTheBuiltInPlanning) {
    struct Case {
        const char* who;
        const HumanConfig* kind;
        bool housed;
        uint32_t satiety;
    };
    const Case cases[] = {
        {"a hungry resident", &shippedKind, true, 30000},
        {"a sated homeless citizen", &shippedKind, false, 200000},
        {"a hungry stranger", &strangerKind, false, 30000},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.who);
        bool walked = false;
        // Enough seeds for the idle walk (one draw in ten) to come up as well as the stand.
        for (unsigned seed = 1; seed <= 30; ++seed) {
            SCOPED_TRACE("seed " + std::to_string(seed));
            std::string planned[2];
            const HumanConfig* kinds[2] = {row.kind, &nativeKind};
            for (int i = 0; i < 2; ++i) {
                auto human = settler(*kinds[i], row.satiety);
                if (row.housed)
                    human->setHouse(house.get());
                std::srand(seed);
                human->planTasks();
                planned[i] = human->getTasksDescription();
            }
            EXPECT_EQ(planned[0], planned[1]);
            walked = walked || planned[1].find("TaskWalkTo") != std::string::npos;
        }
        EXPECT_TRUE(walked);
    }
    EXPECT_EQ(store->getResourceCount("bread"), 40u);
}

} // namespace
