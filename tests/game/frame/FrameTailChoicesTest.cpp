// What the frame's tail decides before it draws: which heat map lies over the terrain, which
// radius ring the post effects show, where the first-person depth of field focuses and how
// many drops the rain draws.
#include <game/actions/Action.h>
#include <game/actions/ActionBuilding.h>
#include <game/buildings/Building.h>
#include <game/config/BuildingConfig.h>
#include <game/frame/FrameTail.h>
#include <game/render/WorldRenderer.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace frametailchoices {

using namespace QNL;

// A tool of any type with a range ring of its own.
class RangeTool : public Action {
public:
    RangeTool(uint32_t type, float radius) : Action(type), radius(radius) {}
    float getRangeRadius() const override { return radius; }
    void getRangeCenter(float& x, float& z) const override {
        x = 7.0f;
        z = 8.0f;
    }
    void getRangeColor(float& r, float& g, float& b, float& a) const override {
        r = 0.1f;
        g = 0.2f;
        b = 0.3f;
        a = 0.4f;
    }
    float radius;
};

TEST(FrameTailChoices, theDepositHeatMapWinsOnlyForABuildingToolThatExtracts) {
    BuildingConfig extracts[4];
    for (int32_t kind = 0; kind < 4; ++kind)
        extracts[kind].extractDepositType = kind;
    struct Case {
        const char* what;
        int32_t toolType; // 0: no tool, 1: the building tool, else a plain tool of that type
        int32_t deposit;  // -1: the building tool holds no config
        bool consumption;
        FrameHeatMap expected;
    };
    const Case cases[] = {
        {"no tool", 0, 0, false, FrameHeatMap::None},
        {"no tool, consumption map", 0, 0, true, FrameHeatMap::Consumption},
        {"ore", 1, 1, true, FrameHeatMap::Deposit},
        {"stone", 1, 2, false, FrameHeatMap::Deposit},
        {"clay", 1, 3, true, FrameHeatMap::Deposit},
        {"building without deposit", 1, 0, true, FrameHeatMap::Consumption},
        {"building without deposit, no map", 1, 0, false, FrameHeatMap::None},
        {"no chosen building", 1, -1, true, FrameHeatMap::Consumption},
        {"another tool", 8, 0, true, FrameHeatMap::Consumption},
        {"another tool, no map", 3, 0, false, FrameHeatMap::None},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Action> tool;
        if (c.toolType == 1) {
            auto building = std::make_unique<ActionBuilding>();
            building->config = c.deposit < 0 ? nullptr : &extracts[c.deposit];
            tool = std::move(building);
        } else if (c.toolType != 0) {
            tool = std::make_unique<RangeTool>(uint32_t(c.toolType), 0.0f);
        }
        EXPECT_EQ(chooseFrameHeatMap(tool.get(), c.consumption), c.expected) << c.what;
    }
}

TEST(FrameTailChoices, theRadiusRingIsThePlacedBuildingsThenTheToolsThenTheSelectedOnes) {
    BuildingConfig none, tiny, small;
    tiny.actionRadius = 0.0001f;
    small.actionRadius = 0.00011f;
    BuildingConfig wide;
    wide.actionRadius = 12.0f;
    wide.actionRadiusColor = D3DXVECTOR4(1.0f, 0.0f, 0.0f, 0.5f);
    const auto building = [](const BuildingConfig& config, float x) {
        return std::make_shared<Building>(&config, D3DXVECTOR2(x, 3.0f));
    };
    const auto placedWide = building(wide, 1.0f), selectedWide = building(wide, 2.0f);
    const auto placedNone = building(none, 1.0f), selectedTiny = building(tiny, 2.0f),
               selectedSmall = building(small, 2.0f);
    RangeTool ranged(4, 2.0f), exact(4, 0.0001f);
    struct Case {
        const char* what;
        const Building* placed;
        const Action* tool;
        const Building* selected;
        bool shown;
        float centreX, radius;
    };
    const Case cases[] = {
        {"nothing", nullptr, nullptr, nullptr, false, 0.0f, 0.0f},
        {"placed over selected", placedWide.get(), nullptr, selectedWide.get(), true, 1.0f, 12.0f},
        {"placed without radius gives the tool's", placedNone.get(), &ranged, selectedWide.get(), true, 7.0f, 2.0f},
        {"a tool radius of exactly 0.0001 is none", nullptr, &exact, selectedWide.get(), true, 2.0f, 12.0f},
        {"a selected radius of exactly 0.0001 is none", nullptr, nullptr, selectedTiny.get(), false, 0.0f, 0.0f},
        {"a selected radius of 0.00011 shows", nullptr, nullptr, selectedSmall.get(), true, 2.0f, 0.00011f},
    };
    for (const Case& c : cases) {
        const RadiusRingChoice ring = chooseRadiusRing(c.placed, c.tool, c.selected);
        EXPECT_EQ(ring.shown, c.shown) << c.what;
        if (!c.shown)
            continue;
        EXPECT_FLOAT_EQ(ring.centre.x, c.centreX) << c.what;
        EXPECT_FLOAT_EQ(ring.radius, c.radius) << c.what;
    }
    const RadiusRingChoice toolRing = chooseRadiusRing(nullptr, &ranged, nullptr);
    EXPECT_FLOAT_EQ(toolRing.centre.y, 8.0f);
    EXPECT_FLOAT_EQ(toolRing.colour.w, 0.4f);
    EXPECT_FLOAT_EQ(chooseRadiusRing(placedWide.get(), nullptr, nullptr).colour.w, 0.5f);
    // Only the two placing tools hold a placed building.
    EXPECT_EQ(placedBuildingOf(&ranged), nullptr);
    EXPECT_EQ(placedBuildingOf(nullptr), nullptr);
}

TEST(FrameTailChoices, theFirstPersonFocusIsTheNearestHitWithTiesToTheLaterCandidate) {
    const D3DXVECTOR3 view(0.0f, 0.0f, 1.0f);
    const D3DXVECTOR3 near(0.0f, 0.0f, 5.0f), far(0.0f, 0.0f, 20.0f), side(5.0f, 0.0f, 0.0f);
    struct Case {
        const char* what;
        std::optional<D3DXVECTOR3> terrain, building, creature;
        D3DXVECTOR3 expected;
    };
    const Case cases[] = {
        {"the sky", std::nullopt, std::nullopt, std::nullopt, D3DXVECTOR3(0.0f, 0.0f, 100.0f)},
        {"terrain only", far, std::nullopt, std::nullopt, far},
        {"building nearer", far, near, std::nullopt, near},
        {"terrain nearer", near, far, std::nullopt, near},
        {"building and terrain as near", near, side, std::nullopt, side},
        {"creature as near as the building", std::nullopt, near, side, side},
        {"creature farther", near, std::nullopt, far, near},
        {"creature alone", std::nullopt, std::nullopt, far, far},
    };
    for (const Case& c : cases) {
        FocusHits hits;
        hits.terrain = c.terrain;
        hits.building = c.building;
        hits.creature = c.creature;
        const D3DXVECTOR3 focus = chooseDofFocus(hits, view);
        EXPECT_FLOAT_EQ(focus.x, c.expected.x) << c.what;
        EXPECT_FLOAT_EQ(focus.z, c.expected.z) << c.what;
    }
}

TEST(FrameTailChoices, rainDrawsTwoThousandDropsAUnitUpToTheBuffer) {
    const std::pair<int32_t, uint32_t> cases[] = {{-4, 0}, {0, 0}, {1, 2000}, {65, 130000}, {70, 131072}};
    for (const auto& c : cases)
        EXPECT_EQ(rainDropsFor(c.first), c.second) << c.first;
}

} // namespace frametailchoices
