#include "engine/core/MathUtils.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include "engine/core/RandomStream.h"

namespace QNL {

namespace {

float dot(const D3DXVECTOR2& a, const D3DXVECTOR2& b) {
    return a.x * b.x + a.y * b.y;
}
float dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

D3DXVECTOR3 cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Where segment p-q crosses the edge from e0 along e: u is the position along the segment.
// Parallel lines never cross.
bool crossesEdge(const D3DXVECTOR2& p, const D3DXVECTOR2& q, const D3DXVECTOR2& e0, const D3DXVECTOR2& e,
                 float& u) {
    const D3DXVECTOR2 d = q - p;
    const float denom = e.y * d.x - e.x * d.y;
    if (denom == 0.0f)
        return false;
    const float s = ((p.y - e0.y) * d.x - (p.x - e0.x) * d.y) / denom;
    u = ((p.y - e0.y) * e.x - (p.x - e0.x) * e.y) / denom;
    return s >= 0.0f && s <= 1.0f && u >= 0.0f && u <= 1.0f;
}

// The first rectangle edge crossed, in the order bottom, top, left, right.
bool firstEdgeCrossing(const D3DXVECTOR2& p, const D3DXVECTOR2& q, float x1, float y1, float x2, float y2,
                       float& u) {
    const D3DXVECTOR2 horizontal(x2 - x1, 0.0f);
    const D3DXVECTOR2 vertical(0.0f, y2 - y1);
    return crossesEdge(p, q, {x1, y1}, horizontal, u) || crossesEdge(p, q, {x1, y2}, horizontal, u) ||
           crossesEdge(p, q, {x1, y1}, vertical, u) || crossesEdge(p, q, {x2, y1}, vertical, u);
}

// Near and far ray parameters of one slab.
void slab(float origin, float inverse, float lo, float hi, float& tNear, float& tFar) {
    if (inverse >= 0.0f) {
        tNear = (lo - origin) * inverse;
        tFar = (hi - origin) * inverse;
    } else {
        tNear = (hi - origin) * inverse;
        tFar = (lo - origin) * inverse;
    }
}

// Narrows [tNear, tFar] to its overlap with [n, f]; false when they do not overlap.
bool overlapSlab(float& tNear, float& tFar, float n, float f) {
    if (tNear > f || n > tFar)
        return false;
    if (n > tNear)
        tNear = n;
    if (f < tFar)
        tFar = f;
    return true;
}

// Half-float bits of one float by cutting: sign, rebiased exponent taken modulo 32, top ten
// mantissa bits. Exponents at or below 112 (magnitudes under 2^-14) keep a zero exponent.
uint16_t floatToHalf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const uint32_t sign = bits >> 31;
    const uint32_t exponent = (bits >> 23) & 0xFF;
    const uint32_t mantissa = (bits >> 13) & 0x3FF;
    uint32_t half = sign << 15;
    if (exponent > 112)
        half |= ((exponent - 112) % 32) << 10;
    half |= mantissa;
    return static_cast<uint16_t>(half);
}

} // namespace

int32_t truncateToInt32(double value) {
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

uint32_t truncateToUint32(double value) {
    if (!(value > 0.0))
        return 0;
    if (value >= 4294967295.0)
        return UINT32_MAX;
    return static_cast<uint32_t>(value);
}

int32_t clampToInt32(int64_t value) {
    return static_cast<int32_t>(value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : value);
}

float degToRad(float degrees) {
    return degrees * kPi / 180.0f;
}

float radToDeg360(float radians) {
    float degrees = radians * 180.0f / kPi;
    if (!std::isfinite(degrees))
        return 0.0f;
    const float turns = degrees / 360.0f;
    // Beyond 32-bit turns the float holds whole turns only.
    if (std::fabs(turns) >= 2147483648.0f)
        return 0.0f;
    degrees -= 360.0f * static_cast<float>(static_cast<int32_t>(turns));
    if (degrees < 0.0f)
        degrees += 360.0f;
    return degrees;
}

float vectorAngle(float x, float y) {
    return std::atan2(y, x);
}

float vec3Length(const D3DXVECTOR3& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

float angleDistanceDeg(float a, float b) {
    return std::min(std::fabs(a - b), std::min(a, b) + 360.0f - std::max(a, b));
}

float turnAngleTowards(float current, float target, float fraction) {
    const D3DXVECTOR3 dirCurrent(std::cos(current), 0.0f, std::sin(current));
    const D3DXVECTOR3 dirTarget(std::cos(target), 0.0f, std::sin(target));
    const float side = dot(cross(dirCurrent, D3DXVECTOR3(0.0f, 1.0f, 0.0f)), dirTarget);
    const float sign = side > 0.0f ? 1.0f : -1.0f;
    const float distance = angleDistanceDeg(radToDeg360(current), radToDeg360(target));
    return current + sign * (distance * fraction) * kPi / 180.0f;
}

bool randomBool() {
    return randomNumber() % 2 == 1;
}

void randomDirection(float& x, float& y, float length) {
    const float angle = static_cast<float>(randomNumber()) / 32767.0f * 6.2831855f;
    x = std::cos(angle) * length;
    y = std::sin(angle) * length;
}

bool segmentIntersectsRect(const D3DXVECTOR2& p, const D3DXVECTOR2& q, float x1, float y1, float x2,
                           float y2) {
    float u;
    return firstEdgeCrossing(p, q, x1, y1, x2, y2, u);
}

D3DXVECTOR2 segmentRectIntersection(const D3DXVECTOR2& p, const D3DXVECTOR2& q, float x1, float y1, float x2,
                                    float y2) {
    float u;
    if (!firstEdgeCrossing(p, q, x1, y1, x2, y2, u))
        return {0.0f, 0.0f};
    return p + (q - p) * u;
}

float distanceSqToSegment(const D3DXVECTOR2& p, const D3DXVECTOR2& a, const D3DXVECTOR2& b, float& nearestX,
                          float& nearestY) {
    const D3DXVECTOR2 ab = b - a;
    const float t = dot(p - a, ab);
    const float lengthSq = dot(ab, ab);
    D3DXVECTOR2 nearest;
    if (t <= 0.0f)
        nearest = a;
    else if (t >= lengthSq)
        nearest = b;
    else
        nearest = a + ab * (t / lengthSq);
    nearestX = nearest.x;
    nearestY = nearest.y;
    const D3DXVECTOR2 offset = p - nearest;
    return dot(offset, offset);
}

bool rayBoxIntersection(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, const D3DXVECTOR3& boxMin,
                        const D3DXVECTOR3& boxMax, D3DXVECTOR3& hit) {
    const D3DXVECTOR3 inverse(1.0f / direction.x, 1.0f / direction.y, 1.0f / direction.z);
    float tNear, tFar, yNear, yFar, zNear, zFar;
    slab(origin.x, inverse.x, boxMin.x, boxMax.x, tNear, tFar);
    slab(origin.y, inverse.y, boxMin.y, boxMax.y, yNear, yFar);
    slab(origin.z, inverse.z, boxMin.z, boxMax.z, zNear, zFar);
    if (!overlapSlab(tNear, tFar, yNear, yFar) || !overlapSlab(tNear, tFar, zNear, zFar))
        return false;
    if (tNear < 0.0f)
        tNear = tFar;
    if (tNear == tFar) {
        hit = origin + direction * tNear;
        return true;
    }
    const D3DXVECTOR3 nearPoint = origin + direction * tNear;
    const D3DXVECTOR3 farPoint = origin + direction * tFar;
    const D3DXVECTOR3 toNear = nearPoint - origin;
    const D3DXVECTOR3 toFar = farPoint - origin;
    hit = dot(toNear, toNear) < dot(toFar, toFar) ? nearPoint : farPoint;
    return true;
}

bool intersectRayTriangle(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c, const D3DXVECTOR3& origin,
                          const D3DXVECTOR3& direction, D3DXVECTOR3& hit) {
    const D3DXVECTOR3 normal = cross(b - a, c - a);
    const float facing = dot(direction, normal);
    // The back side, an edge-on ray and a degenerate triangle all give a facing of 0 or more.
    if (!(facing < 0.0f))
        return false;
    const float t = -dot(origin - a, normal) / facing;
    if (!(t >= 0.0f))
        return false;
    // The plane's point is written whether or not it lies inside the triangle.
    hit = origin + direction * t;
    return !(dot(cross(b - a, hit - a), normal) < 0.0f || dot(cross(c - b, hit - b), normal) < 0.0f ||
             dot(cross(a - c, hit - c), normal) < 0.0f);
}

bool quadEdgesNearCircle(const D3DXVECTOR2& centre, const D3DXVECTOR2& p0, float radius,
                         const D3DXVECTOR2& p1, const D3DXVECTOR2& p2, const D3DXVECTOR2& p3) {
    const D3DXVECTOR2* corners[5] = {&p0, &p1, &p2, &p3, &p0};
    for (int i = 0; i < 4; ++i) {
        const D3DXVECTOR2 d = *corners[i + 1] - *corners[i];
        const D3DXVECTOR2 f = *corners[i] - centre;
        const float b = dot(f, d);
        if (b * b - (dot(f, f) - radius * radius) * dot(d, d) >= 0.0f)
            return true;
    }
    return false;
}

void floatToHalf4(uint16_t out[4], const float in[4]) {
    for (int i = 0; i < 4; ++i)
        out[i] = floatToHalf(in[i]);
}

} // namespace QNL
