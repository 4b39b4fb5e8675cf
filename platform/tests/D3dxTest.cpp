// D3DX math: the point transform with its division by w; rotation, scaling and products.
#include <plat/d3dx.h>
#include <plat/d3dxmath.h>

#include <gtest/gtest.h>

namespace {

struct TransformCase {
    D3DXVECTOR3 point;
    D3DXMATRIX matrix;
    D3DXVECTOR3 expected;
};

TEST(D3dx, transformCoordMultipliesThePointAndDividesByW) {
    const D3DXMATRIX identity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    const D3DXMATRIX translate(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, -2, 3, 1);
    // w = z: a perspective divide.
    const D3DXMATRIX perspective(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0);
    const TransformCase cases[] = {
        {{1, 2, 3}, identity, {1, 2, 3}},
        {{1, 2, 3}, translate, {6, 0, 6}},
        {{4, -2, 2}, perspective, {4, -2, 1}},
        {{1, 1, 4}, perspective, {0.5f, 0.5f, 1}},
    };
    for (const TransformCase& c : cases) {
        D3DXVECTOR3 out;
        EXPECT_EQ(D3DXVec3TransformCoord(&out, &c.point, &c.matrix), &out);
        EXPECT_FLOAT_EQ(out.x, c.expected.x);
        EXPECT_FLOAT_EQ(out.y, c.expected.y);
        EXPECT_FLOAT_EQ(out.z, c.expected.z);
    }
    // The output may be the input.
    D3DXVECTOR3 p(1, 2, 3);
    D3DXVec3TransformCoord(&p, &p, &translate);
    EXPECT_FLOAT_EQ(p.x, 6.0f);
}

} // namespace

TEST(D3dx, rotationScalingAndProductTransformRowVectorsAsDocumented) {
    const float quarter = 1.5707963f;
    D3DXMATRIX rotation, scaling, both, inPlace;
    D3DXMatrixRotationY(&rotation, quarter);
    D3DXMatrixScaling(&scaling, 2.0f, 3.0f, 4.0f);
    D3DXMatrixMultiply(&both, &scaling, &rotation);
    inPlace = scaling;
    D3DXMatrixMultiply(&inPlace, &inPlace, &rotation);
    // Row vector times matrix: (x, y, z, 1) * M.
    auto apply = [](const D3DXMATRIX& m, float x, float y, float z) {
        return D3DXVECTOR3(x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0],
                           x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1],
                           x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2]);
    };
    const struct {
        const D3DXMATRIX* m;
        D3DXVECTOR3 in, out;
    } cases[] = {
        {&rotation, {1, 0, 0}, {0, 0, -1}}, // x turns to -z
        {&rotation, {0, 0, 1}, {1, 0, 0}},
        {&rotation, {0, 5, 0}, {0, 5, 0}},
        {&scaling, {1, 1, 1}, {2, 3, 4}},
        {&both, {1, 0, 0}, {0, 0, -2}}, // scaled first, then turned
        {&both, {0, 0, 1}, {4, 0, 0}},
        {&inPlace, {0, 0, 1}, {4, 0, 0}},
    };
    for (const auto& c : cases) {
        const D3DXVECTOR3 got = apply(*c.m, c.in.x, c.in.y, c.in.z);
        EXPECT_NEAR(got.x, c.out.x, 1e-6f);
        EXPECT_NEAR(got.y, c.out.y, 1e-6f);
        EXPECT_NEAR(got.z, c.out.z, 1e-6f);
    }
}
