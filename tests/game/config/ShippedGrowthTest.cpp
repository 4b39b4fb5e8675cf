// The shipped houses let a settlement grow: a woman with room in her house rolls for a child
// (a roll of 0 to 100 below the house's "conceivingBaby"), waits age x 45 s after a failed roll
// and carries a child for age x 105 s.
#include "ConfigTestSupport.h"

#include <game/config/BuildingConfig.h>
#include <game/config/BuildingType.h>
#include <game/config/HumanConfig.h>
#include <game/world/GameTime.h>

#include <string>

using namespace QNL;
using namespace configtest;

namespace {

using ShippedGrowthTest = ShippedDataTest;

// Children a year that a woman of the age starts in a house of the kind, room given.
double conceptionsPerYear(const BuildingConfig& house, uint32_t age) {
    const double share = static_cast<double>(house.conceivingBaby) / 101.0;
    if (share <= 0.0)
        return 0.0;
    const double failedRolls = (1.0 - share) / share;
    const double secondsPerChild = failedRolls * age * 45.0 + age * 105.0;
    return static_cast<double>(GameTime::yearSecs) / secondsPerChild;
}

TEST_F(ShippedGrowthTest, EveryHouseKindLetsItsWomenHaveAFewChildrenAYear) {
    GameConfig& c = startGame();
    const HumanConfig& peasant = c.getHumanCfg("Peasant");
    // The start's settlers are 25: a woman of 8-10 adults has about one child a year, so the
    // settlement gains a few, and a woman near old age still has some.
    unsigned houseKinds = 0;
    for (const auto& [name, house] : *c.buildingCfgs) {
        if (house.getType() != House)
            continue;
        ++houseKinds;
        EXPECT_GE(house.conceivingBaby, 5) << name << ": fewer than one roll in twenty conceives";
        for (uint32_t age : {peasant.getAdultAge(), 25u, peasant.getElderlyAge() - 1}) {
            const double perYear = conceptionsPerYear(house, age);
            EXPECT_GE(perYear, 0.3) << name << ", age " << age;
            EXPECT_LE(perYear, 2.0) << name << ", age " << age;
        }
    }
    EXPECT_EQ(houseKinds, 2u) << "House and Big_house";
}

} // namespace
