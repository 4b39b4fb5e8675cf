// The terrain patches a view draws and the blocks' height ranges after the heights under them
// were edited. Headless: the landscape's CPU side only.
#include "tests/game/render/FlatLandFixture.h"

#include <game/map/GameMap.h>
#include <game/render/Landscape.h>

#include <engine/scene/Camera.h>

#include <plat/d3dx.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

using namespace QNL;

namespace {

class LandscapeEditedPatches : public flatland::FlatLandTest {
protected:
    static bool shows(Landscape& land, const Camera& camera, const Landscape::Patch& patch) {
        const std::vector<std::shared_ptr<Landscape::Patch>> shown = land.visiblePatches(camera);
        return std::any_of(shown.begin(), shown.end(), [&](const auto& p) { return p.get() == &patch; });
    }
};

// A view along the ground at the height of a hill raised near the first patch's corner: the
// flat ground lies below the view, the hill's top inside it.
TEST_F(LandscapeEditedPatches, aPatchWhoseGroundAnEditRaisedIntoTheViewIsDrawn) {
    const struct {
        const char* edit;
        std::function<void(Landscape&)> raise;
    } cases[] = {
        {"setCellHeight", [](Landscape& land) { land.setCellHeight(11, 11, 21.0f); }},
        {"extrudeRect", [](Landscape& land) { land.extrudeRect(10, 10, 12, 12, 20.0f, -100.0f, 100.0f); }},
        {"setHeightRect", [](Landscape& land) { land.setHeightRect(10, 10, 12, 12, std::vector<float>(9, 21.0f)); }},
    };
    for (const auto& c : cases) {
        Landscape& land = makeLand();
        Camera camera;
        camera.lookAt(D3DXVECTOR3(11.0f, 25.0f, -20.0f), D3DXVECTOR3(11.0f, 25.0f, 11.0f), D3DXVECTOR3(0, 1, 0));
        camera.setPerspective(30.0f, 1.0f, 0.5f);
        const Landscape::Patch& corner = *land.patches[0];
        ASSERT_FALSE(shows(land, camera, corner)) << c.edit << ": the flat ground lies below the view";
        c.raise(land);
        EXPECT_TRUE(shows(land, camera, corner)) << c.edit;
        EXPECT_GE(corner.boxMax[1], 21.0f) << c.edit;
        // Patches the edit's cells do not reach keep their boxes.
        EXPECT_EQ(land.patches[3]->boxMax[1], 1.0f) << c.edit;
        GameMap::destroyInstance();
    }
    // A corner on the edge two patches share lies in both boxes.
    Landscape& land = makeLand();
    land.setCellHeight(64, 11, 21.0f);
    land.visiblePatches(Camera());
    EXPECT_EQ(land.patches[0]->boxMax[1], 21.0f);
    EXPECT_EQ(land.patches[1]->boxMax[1], 21.0f);
    EXPECT_EQ(land.patches[2]->boxMax[1], 1.0f);
}

// After each height edit the grass pass finds the block height ranges marked not computed
// and works the raised block's range out from the new heights.
TEST_F(LandscapeEditedPatches, aBlockHeightRangeIsWorkedOutAgainAfterEveryHeightEdit) {
    const struct {
        const char* edit;
        std::function<void(Landscape&)> raise;
        float lowest, highest;
    } cases[] = {
        {"setCellHeight", [](Landscape& land) { land.setCellHeight(20, 5, 6.0f); }, 1.0f, 6.0f},
        {"extrudeRect",
         [](Landscape& land) { land.extrudeRect(16, 0, 31, 15, 5.0f, -100.0f, 100.0f); }, 6.0f, 6.0f},
        {"setHeightRect",
         [](Landscape& land) { land.setHeightRect(14, 3, 17, 3, std::vector<float>(4, -3.0f)); }, -3.0f, 1.0f},
    };
    for (const auto& c : cases) {
        Landscape& land = makeLand();
        ASSERT_EQ(land.blockCount, 8);
        land.updateBlockHeightRange(1, 0);
        ASSERT_EQ(land.blockHeightRanges[1].maxHeight, 1.0f);
        c.raise(land);
        EXPECT_EQ(land.blockHeightRanges[1].minHeight, Landscape::largestFloat) << c.edit;
        land.updateBlockHeightRange(1, 0);
        EXPECT_EQ(land.blockHeightRanges[1].minHeight, c.lowest) << c.edit;
        EXPECT_EQ(land.blockHeightRanges[1].maxHeight, c.highest) << c.edit;
        GameMap::destroyInstance();
    }
}


} // namespace
