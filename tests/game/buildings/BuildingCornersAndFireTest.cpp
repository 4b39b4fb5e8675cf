// The corners of the area a building clears before it is built; the fire's log line.
#include "tests/support/DoorTestSupport.h"

#include <game/actions/BuildingArea.h>
#include <game/config/BuildingType.h>
#include <game/config/LanguageManager.h>
#include <game/ui/WindowLogs.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace QNL;
using namespace testsupport;

namespace {

class BuildingCornersAndFireTest : public ::testing::Test {
protected:
    BuildingCornersAndFireTest() {
        doorMakeLand(64, [](int, int) { return true; });
    }

    ~BuildingCornersAndFireTest() override {
        buildings.clear();
        doorReleaseMap();
    }

    std::shared_ptr<Building> place(const BuildingConfig* config, float x, float y, float angle = 0.0f) {
        buildings.push_back(doorPlaceBuilding(config, x, y, angle));
        return buildings.back();
    }

    std::vector<std::shared_ptr<Building>> buildings;
};

// Every footprint names its corners alike: 1 at the low x and low y, 2 at the low x and high y,
// 3 at the high x and low y, 4 opposite 1. A pavement's cleaning area, its bounding box widened
// by one cell on every side, keeps that naming.
TEST_F(BuildingCornersAndFireTest, thePavementsCleaningAreaNamesItsCornersAsItsFootprintDoes) {
    const BuildingConfig pavement = doorConfig("Pavement", Pavement, 4, 4);
    const BuildingConfig house = doorConfig("House", House, 4, 4);
    const struct {
        const char* name;
        const BuildingConfig* config;
        float angle;
        D3DXVECTOR2 corners[4];
    } cases[] = {
        {"house", &house, 0.0f, {{28.0f, 18.0f}, {28.0f, 22.0f}, {32.0f, 18.0f}, {32.0f, 22.0f}}},
        {"pavement", &pavement, 0.0f, {{27.0f, 17.0f}, {27.0f, 23.0f}, {33.0f, 17.0f}, {33.0f, 23.0f}}},
        // Turned by 90 degrees the same square has the same bounding box.
        {"turned pavement",
         &pavement,
         1.5707964f,
         {{27.0f, 17.0f}, {27.0f, 23.0f}, {33.0f, 17.0f}, {33.0f, 23.0f}}},
    };
    for (const auto& c : cases) {
        const BuildingArea cleaning = place(c.config, 30.0f, 20.0f, c.angle)->getCleaningArea();
        for (int corner = 1; corner <= 4; ++corner) {
            EXPECT_NEAR(cleaning.corner(corner).x, c.corners[corner - 1].x, 1e-4f)
                << c.name << " corner " << corner;
            EXPECT_NEAR(cleaning.corner(corner).y, c.corners[corner - 1].y, 1e-4f)
                << c.name << " corner " << corner;
        }
        EXPECT_TRUE(cleaning.containPoint(D3DXVECTOR2(30.0f, 20.0f))) << c.name;
    }
}


// The log line of a fire is the game's text as it is, letters beyond the basic plane (which
// take two 16-bit units) among them.
TEST_F(BuildingCornersAndFireTest, theFireLogLineKeepsEveryLetterOfTheText) {
    std::map<std::wstring, LocalizedText>& texts = LanguageManager::getInstance()->keyTable;
    const std::map<std::wstring, LocalizedText> saved = texts;
    texts[L"@log_bld_fire@"] = LocalizedText{L"Fire \U0001F525 \u00e9", false};
    const auto logs = std::make_unique<WindowLogs>();
    BuildingConfig config = doorConfig("Burning", House, 2, 2);
    config.extinguishCount = 5;
    const std::shared_ptr<Building> house = place(&config, 20.0f, 20.0f);
    house->setState(BUILDING_BUILT);
    house->startFire();
    texts = saved;

    const std::vector<WindowLogs::Entry> entries = logs->entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].text, u"Fire \U0001F525 \u00e9");
}


} // namespace
