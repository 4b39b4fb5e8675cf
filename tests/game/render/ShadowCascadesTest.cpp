// The shadow cascades: split fractions that cover the whole shadow range, the staggered redraw,
// empty slices above the height slab, the light's sign and the cameras' masks and names.
#include <game/render/RenderTargets.h>
#include <game/render/ShadowCascades.h>

#include <engine/scene/Camera.h>

#include <plat/d3dx.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace shadowcascadestest {

using QNL::Camera;

// Restores the process-wide inputs and outputs the cascades use.
class ShadowCascades : public ::testing::Test {
protected:
    void SetUp() override {
        savedLight = QNL::lightDirection;
        savedLambda = QNL::shadowLambda;
        savedScale = QNL::shadowScale;
        savedFrame = QNL::frameCounter;
        for (int i = 0; i < QNL::shadowCascadeCount; ++i)
            savedMatrices[i] = QNL::shadowMatrices[i];
        QNL::shadowLambda = 0.5f;
        QNL::shadowScale = 0.1f;
        D3DXVECTOR3 light(0.3f, -1.0f, 0.2f);
        D3DXVec3Normalize(&QNL::lightDirection, &light);
        // A view along the ground from above, looking down a little.
        mainCamera.setPerspective(60.0f, 1.0f, 0.5f);
        mainCamera.lookAt(D3DXVECTOR3(0.0f, 20.0f, 0.0f), D3DXVECTOR3(0.0f, 10.0f, 100.0f), D3DXVECTOR3(0.0f, 1.0f, 0.0f));
    }
    void TearDown() override {
        QNL::lightDirection = savedLight;
        QNL::shadowLambda = savedLambda;
        QNL::shadowScale = savedScale;
        QNL::frameCounter = savedFrame;
        for (int i = 0; i < QNL::shadowCascadeCount; ++i)
            QNL::shadowMatrices[i] = savedMatrices[i];
    }

    struct Run {
        Camera cameras[QNL::shadowCascadeCount];
        bool active[QNL::shadowCascadeCount] = {};
        std::vector<Camera*> list;
    };
    std::unique_ptr<Run> run(uint32_t frame) {
        QNL::frameCounter = frame;
        auto result = std::make_unique<Run>();
        QNL::renderShadowCascades(mainCamera, result->cameras, result->active, result->list);
        return result;
    }

    Camera mainCamera;
    D3DXVECTOR3 savedLight;
    float savedLambda = 0.0f, savedScale = 0.0f;
    uint32_t savedFrame = 0;
    D3DXMATRIX savedMatrices[QNL::shadowCascadeCount];
};

TEST_F(ShadowCascades, SplitsRunFromNearToTheEndOfTheCoveredRange) {
    struct Case {
        float lambda, scale;
        float expected[5];
    };
    // Uniform splits are quarters; every split ends at the covered range's end.
    const Case cases[] = {
        {0.0f, 0.1f, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}},
        {1.0f, 0.1f, {0.0f, -1.0f, -1.0f, -1.0f, 1.0f}},
        {0.5f, 0.1f, {0.0f, -1.0f, -1.0f, -1.0f, 1.0f}},
        {0.8f, 0.5f, {0.0f, -1.0f, -1.0f, -1.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "lambda " << c.lambda << " scale " << c.scale);
        float s[5];
        QNL::shadowSplitFractions(0.5f, 1000.0f, c.lambda, c.scale, s);
        for (int i = 0; i < 5; ++i) {
            if (c.expected[i] >= 0.0f) {
                EXPECT_NEAR(s[i], c.expected[i], 1e-5f) << i;
            }
            if (i > 0) {
                EXPECT_GT(s[i], s[i - 1]) << i;
            }
        }
    }
    // Purely logarithmic: each boundary is n * (f'/n)^(i/4) along the range.
    float s[5];
    QNL::shadowSplitFractions(0.5f, 1000.0f, 1.0f, 0.1f, s);
    const float end = 0.5f + 999.5f * 0.1f;
    EXPECT_NEAR(0.5f + s[2] * (end - 0.5f), std::sqrt(0.5f * end), 1e-3f);
}

TEST_F(ShadowCascades, RedrawFollowsTheFourFrameSchedule) {
    const bool expected[4][4] = {
        {true, true, false, false}, {true, false, true, false}, {true, true, false, true}, {true, false, false, false}};
    for (uint32_t frame = 0; frame < 8; ++frame) {
        SCOPED_TRACE(frame);
        auto result = run(frame);
        std::vector<Camera*> wanted;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(result->active[i], expected[frame % 4][i]) << i;
            if (expected[frame % 4][i])
                wanted.push_back(&result->cameras[i]);
        }
        EXPECT_EQ(result->list, wanted);
    }
}

TEST_F(ShadowCascades, CamerasCarryTheirNamesMasksAndTheMainViewsLevelOfDetail) {
    auto result = run(2);
    const char* names[] = {"cameraNearShadows", "cameraMiddleShadows", "cameraFarShadows", "cameraFarawayShadows"};
    const int32_t masks[] = {30, 28, 24, 16};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(result->cameras[i].getName(), names[i]);
        EXPECT_EQ(result->cameras[i].layerMask, masks[i]);
    }
    for (Camera* camera : result->list) {
        EXPECT_FLOAT_EQ(camera->lodPosition.x, mainCamera.eye.x);
        EXPECT_FLOAT_EQ(camera->lodPosition.y, mainCamera.eye.y);
        EXPECT_FLOAT_EQ(camera->lodPosition.z, mainCamera.eye.z);
    }
}

// A ground point seen by the main camera lands inside the shadow map of the cascade whose slice
// holds it, up to the end of the covered range (the last slice used to stop short of it).
TEST_F(ShadowCascades, GroundPointsAreInsideTheirCascadeUpToTheRangesEnd) {
    std::unique_ptr<Run> runs[2] = {run(2), run(1)}; // frame 2: Near, Middle, Faraway; frame 1: Far
    const float n = mainCamera.zNear;
    const float end = n + (mainCamera.zFar - n) * QNL::shadowScale;
    float s[5];
    QNL::shadowSplitFractions(n, mainCamera.zFar, QNL::shadowLambda, QNL::shadowScale, s);
    D3DXVECTOR3 forward = mainCamera.getViewDirection();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(runs[i == 2 ? 1 : 0]->active[i]);
        // Points along the view ray near the slice's far end, moved down to the slab.
        const float sliceEnd = i == 3 ? 1.0f : s[i + 1];
        const float depth = n + (sliceEnd - 0.01f) * (end - n);
        D3DXVECTOR3 p = mainCamera.eye + forward * depth;
        p.y = std::fmax(p.y, 0.0f);
        D3DXVECTOR3 inMap;
        D3DXVec3TransformCoord(&inMap, &p, &QNL::shadowMatrices[i]);
        EXPECT_LE(std::fabs(inMap.x), 1.0f);
        EXPECT_LE(std::fabs(inMap.y), 1.0f);
        EXPECT_GT(inMap.z, 0.0f);
        EXPECT_LT(inMap.z, 1.0f);
    }
}

TEST_F(ShadowCascades, ASliceAboveTheHeightSlabIsNotDrawn) {
    mainCamera.lookAt(D3DXVECTOR3(0.0f, 200.0f, 0.0f), D3DXVECTOR3(0.0f, 300.0f, 100.0f), D3DXVECTOR3(0.0f, 1.0f, 0.0f));
    auto result = run(0);
    for (bool active : result->active)
        EXPECT_FALSE(active);
    EXPECT_TRUE(result->list.empty());
}

TEST_F(ShadowCascades, ALightFromBelowGivesTheMirroredLightsCascades) {
    auto above = run(2);
    D3DXMATRIX fromAbove[4];
    for (int i = 0; i < 4; ++i)
        fromAbove[i] = QNL::shadowMatrices[i];
    QNL::lightDirection.y = -QNL::lightDirection.y;
    auto below = run(2);
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(above->active[i], below->active[i]);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_FLOAT_EQ(QNL::shadowMatrices[i].m[r][c], fromAbove[i].m[r][c]);
    }
}

// Inputs that give no finite cascade (no depth to cover, a near plane at 0, a light without a
// direction) draw no cascade and keep every cascade's last matrix, instead of cameras whose
// culling passes every brush.
TEST_F(ShadowCascades, InputsWithoutAFiniteCascadeDrawNone) {
    struct Case {
        const char* name;
        float scale, zNear;
        D3DXVECTOR3 light;
    };
    const D3DXVECTOR3 slanted = QNL::lightDirection;
    const Case cases[] = {
        {"no depth", 0.0f, 0.5f, slanted},
        {"negative depth", -1.0f, 0.5f, slanted},
        {"near plane at 0", 0.1f, 0.0f, slanted},
        {"no light direction", 0.1f, 0.5f, D3DXVECTOR3(0.0f, 0.0f, 0.0f)},
        {"light straight down, along the up axis", 0.1f, 0.5f, D3DXVECTOR3(0.0f, -1.0f, 0.0f)},
    };
    D3DXMATRIX marker;
    D3DXMatrixScaling(&marker, 3.0f, 3.0f, 3.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (D3DXMATRIX& matrix : QNL::shadowMatrices)
            matrix = marker;
        QNL::shadowScale = c.scale;
        mainCamera.zNear = c.zNear;
        QNL::lightDirection = c.light;
        auto result = run(2);
        for (int i = 0; i < QNL::shadowCascadeCount; ++i) {
            EXPECT_FALSE(result->active[i]) << i;
            for (int r = 0; r < 4; ++r)
                for (int col = 0; col < 4; ++col)
                    EXPECT_EQ(QNL::shadowMatrices[i].m[r][col], marker.m[r][col]);
        }
        EXPECT_TRUE(result->list.empty());
    }
}

} // namespace shadowcascadestest
