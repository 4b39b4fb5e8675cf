#include "game/terrain/GeneratorTri.h"

#include <cmath>

namespace QNL {

namespace {

D3DXVECTOR3 generatorCross(const D3DXVECTOR3& l, const D3DXVECTOR3& r) {
    return D3DXVECTOR3(l.y * r.z - l.z * r.y, l.z * r.x - l.x * r.z, l.x * r.y - l.y * r.x);
}

// A zero vector stays zero.
D3DXVECTOR3 generatorNormalize(const D3DXVECTOR3& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.0f ? D3DXVECTOR3(v.x / length, v.y / length, v.z / length) : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

} // namespace

uint32_t GeneratorTri::seedOf(const D3DXVECTOR3& point) {
    const float folded = point.x + point.y * 1000.0f + point.z * 10000.0f;
    // Out-of-range values (negative corners included) wrap like a 64-bit truncation.
    if (!(std::fabs(folded) < 9.2e18f))
        return 0;
    return static_cast<uint32_t>(static_cast<int64_t>(folded));
}

GeneratorTri::GeneratorTri(const D3DXVECTOR3& pa, const D3DXVECTOR3& pb, const D3DXVECTOR3& pc)
    : random(seedOf(pa)), edgeDistribution(0.0, 1.0), scaleDistribution(0.75, 1.0), angleDistribution(-1.0, 1.0),
      a(pa), b(pb), c(pc), ab(pb - pa), ac(pc - pa) {
    normal = generatorNormalize(generatorCross(ac, ab));
    tangent1 = D3DXVECTOR3(-normal.z, 0.0f, normal.x);
    tangent2 = generatorCross(tangent1, normal);
}

void GeneratorTri::nextTransform(D3DXMATRIX& out) {
    const float u = static_cast<float>(edgeDistribution(random));
    const float v = static_cast<float>(edgeDistribution(random));
    const float s = static_cast<float>(scaleDistribution(random));
    const float angle = static_cast<float>(angleDistribution(random));
    const D3DXVECTOR3 p = a + ab * u + ac * v;
    const D3DXMATRIX m(s * normal.x, s * tangent2.x, s * tangent1.x, 0.0f,
                       s * normal.y, s * tangent2.y, s * tangent1.y, 0.0f,
                       s * normal.z, s * tangent2.z, s * tangent1.z, 0.0f,
                       p.x, p.y, p.z, 1.0f);
    const float co = std::cos(angle), si = std::sin(angle);
    const D3DXMATRIX rotation(1.0f, 0.0f, 0.0f, 0.0f,
                              0.0f, co, si, 0.0f,
                              0.0f, -si, co, 0.0f,
                              0.0f, 0.0f, 0.0f, 1.0f);
    out = rotation * m;
}

} // namespace QNL
