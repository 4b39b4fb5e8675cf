// Free math helpers: clamping, angles, random directions, two-dimensional segment tests,
// a ray test against a box and half-float packing. All arithmetic is single precision;
// angles are radians unless a name says degrees. Any thread may call them; the random
// helpers draw with randomNumber (engine/core/RandomStream.h).
#pragma once

#include <plat/d3dx.h>

#include <algorithm>
#include <cstdint>

namespace QNL {

// Single-precision pi.
constexpr float kPi = 3.1415927f;

// min(max(v, lo), hi): hi wins when lo > hi.
template <class T> T clampValue(const T& v, const T& lo, const T& hi) {
    return std::min(std::max(v, lo), hi);
}

// max(lo, min(hi, v)): lo wins when lo > hi.
template <class T> T clampRange(const T& v, const T& lo, const T& hi) {
    return std::max(lo, std::min(hi, v));
}

// The number truncated toward zero to 32 bits; beyond the range it is held at the nearest end,
// and a NaN gives 0.
int32_t truncateToInt32(double value);
// The same for 32 unsigned bits: below 0 and NaN give 0.
uint32_t truncateToUint32(double value);
// A 64-bit sum held to the 32-bit signed range.
int32_t clampToInt32(int64_t value);

float degToRad(float degrees);
// Radians to degrees in [0, 360).
float radToDeg360(float radians);
// atan2(y, x).
float vectorAngle(float x, float y);
// sqrt(x^2 + y^2 + z^2).
float vec3Length(const D3DXVECTOR3& v);
// The shorter way between two angles in degrees within [0, 360).
float angleDistanceDeg(float a, float b);
// Turns current toward target by fraction of the remaining distance, the shorter way
// (1 reaches the target, 0.1 covers a tenth).
float turnAngleTowards(float current, float target, float fraction);

// True when the next random number (randomNumber) is odd.
bool randomBool();
// A direction of the given length at an angle made from the next random number (randomNumber).
void randomDirection(float& x, float& y, float length);

// True when segment p-q crosses an edge of the rectangle with corners (x1, y1), (x2, y2).
// A segment wholly inside crosses nothing; a segment parallel to an edge never crosses it.
bool segmentIntersectsRect(const D3DXVECTOR2& p, const D3DXVECTOR2& q, float x1, float y1, float x2,
                           float y2);
// The crossing with the first edge crossed (bottom, top, left, right as given); (0, 0) when none.
D3DXVECTOR2 segmentRectIntersection(const D3DXVECTOR2& p, const D3DXVECTOR2& q, float x1, float y1, float x2,
                                    float y2);
// Squared distance from p to segment a-b; the nearest point goes to nearestX, nearestY.
float distanceSqToSegment(const D3DXVECTOR2& p, const D3DXVECTOR2& a, const D3DXVECTOR2& b, float& nearestX,
                          float& nearestY);
// Slab test of a ray against an axis-aligned box. True with the hit point nearer to the
// origin; a box wholly behind the origin also gives true, with a point behind it.
bool rayBoxIntersection(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, const D3DXVECTOR3& boxMin,
                        const D3DXVECTOR3& boxMax, D3DXVECTOR3& hit);
// One-sided ray test: the ray meets the triangle a, b, c only against its normal
// (b - a) x (c - a), at a ray parameter of 0 or more; points on an edge count as inside. Once
// the ray meets the triangle's plane the point is written, even when it lies outside.
bool intersectRayTriangle(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c, const D3DXVECTOR3& origin,
                          const D3DXVECTOR3& direction, D3DXVECTOR3& hit);
// True when the infinite line through one of the edges p0-p1, p1-p2, p2-p3, p3-p0 passes
// within radius of centre.
bool quadEdgesNearCircle(const D3DXVECTOR2& centre, const D3DXVECTOR2& p0, float radius,
                         const D3DXVECTOR2& p1, const D3DXVECTOR2& p2, const D3DXVECTOR2& p3);

// Packs four floats into half floats by cutting bits: no rounding, exact from 2^-14 to
// just below 65536; magnitudes beyond wrap (see the exponent rule in the source).
void floatToHalf4(uint16_t out[4], const float in[4]);

} // namespace QNL
