// D3DX math: the point transform with its division by w.
#include <plat/d3dx.h>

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
