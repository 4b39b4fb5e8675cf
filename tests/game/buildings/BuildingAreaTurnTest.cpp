// A turned building: its footprint and its foundation lie where the building's world matrix
// puts the corners of its model, at angles that are not quarter turns too.
#include "tests/support/BuildingModelTestSupport.h"

#include <game/actions/BuildingArea.h>

#include <glm/vec4.hpp>

#include <array>

using namespace QNL;
using QNL::modeltest::BuildingModelWorld;

namespace {

// The corners of a w x l rectangle about (x, z) of the model's frame, in the area's order.
std::array<D3DXVECTOR3, 4> turnLocalCorners(float x, float z, float w, float l) {
    return {D3DXVECTOR3(x - w / 2, 0.0f, z - l / 2), D3DXVECTOR3(x + w / 2, 0.0f, z - l / 2),
            D3DXVECTOR3(x + w / 2, 0.0f, z + l / 2), D3DXVECTOR3(x - w / 2, 0.0f, z + l / 2)};
}

// Every corner of the area is the local corner under both forms of the building's matrix.
void turnExpectCornersFollowMatrix(const Building& building, const BuildingArea& area,
                                   const std::array<D3DXVECTOR3, 4>& local, const char* what) {
    const D3DXMATRIX world = building.getWorldMatrix();
    const glm::mat4 matrix = building.getMatrix();
    for (size_t i = 0; i < 4; ++i) {
        D3DXVECTOR3 placed;
        D3DXVec3TransformCoord(&placed, &local[i], &world);
        EXPECT_NEAR(area.corners[i].x, placed.x, 1e-4f) << what << " corner " << i;
        EXPECT_NEAR(area.corners[i].y, placed.z, 1e-4f) << what << " corner " << i;
        const glm::vec4 moved = matrix * glm::vec4(local[i].x, local[i].y, local[i].z, 1.0f);
        EXPECT_NEAR(area.corners[i].x, moved.x, 1e-4f) << what << " corner " << i;
        EXPECT_NEAR(area.corners[i].y, moved.z, 1e-4f) << what << " corner " << i;
    }
}

class BuildingAreaTurnTest : public BuildingModelWorld {};

} // namespace

TEST_F(BuildingAreaTurnTest, theFootprintAndTheFoundationTurnWithTheModel) {
    // 4 x 6 cells with a 2 x 4 foundation at offset (2, 1): its centre (2 + 1 - 2, 1 + 2 - 3)
    // = (1, 0) in the model's frame.
    BuildingConfig config = modelConfig("PlainHouse", 4, 6);
    config.foundationWidth = 2;
    config.foundationLength = 4;
    config.foundationOffsetX = 2;
    config.foundationOffsetZ = 1;
    for (const float degrees : {30.0f, 45.0f, 120.0f}) {
        SCOPED_TRACE(degrees);
        std::shared_ptr<Building> building = placeBuilt(&config, 20.0f, 30.0f, degrees * 0.017453292f);
        turnExpectCornersFollowMatrix(*building, building->area, turnLocalCorners(0.0f, 0.0f, 4.0f, 6.0f),
                                      "footprint");
        turnExpectCornersFollowMatrix(*building, building->getFoundationArea(),
                                      turnLocalCorners(1.0f, 0.0f, 2.0f, 4.0f), "foundation");
    }
}

TEST_F(BuildingAreaTurnTest, cornersOnCellBordersTakeInNoCellBeforeThem) {
    // A half turn leaves the corners a rounding error short of whole numbers: 7.9999995.
    const BuildingArea turned = BuildingArea::oriented(D3DXVECTOR2(10.0f, 10.0f), 4.0f, 6.0f, 3.1415927f);
    EXPECT_EQ(turned.x0, 8);
    EXPECT_EQ(turned.y0, 7);
    EXPECT_EQ(turned.x1, 11);
    EXPECT_EQ(turned.y1, 12);
}
