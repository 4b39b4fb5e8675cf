// Scatters instances over the parallelogram spanned by a triangle's edges AB and AC: each
// instance is placed at A + u AB + v AC, stood on the triangle's normal, scaled by 0.75 .. 1
// and turned about its own x axis. Its random stream is seeded from A and kept for life.
#pragma once

#include "game/terrain/Generator.h"

#include <boost/random/mersenne_twister.hpp>
#include <boost/random/uniform_real_distribution.hpp>

#include <cstdint>

namespace QNL {

class GeneratorTri : public Generator {
public:
    GeneratorTri(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c);

    // Draws u, v, s and the angle in this order; RotationX(angle) x M.
    void nextTransform(D3DXMATRIX& out) override;

    // (unsigned)(A.x + A.y * 1000 + A.z * 10000), in single precision.
    static uint32_t seedOf(const D3DXVECTOR3& a);

    boost::random::mt19937 random;
    boost::random::uniform_real_distribution<double> edgeDistribution;
    boost::random::uniform_real_distribution<double> scaleDistribution;
    boost::random::uniform_real_distribution<double> angleDistribution;
    D3DXVECTOR3 a, b, c;
    D3DXVECTOR3 ab, ac;
    // normalize(AC x AB), N x (0, 1, 0) and T1 x N.
    D3DXVECTOR3 normal, tangent1, tangent2;
};

} // namespace QNL
