// Four floats as one value, for the pose loops that handle the four joints of an entry (or
// the four rows of a matrix column) at once. Every operation is the per-lane float operation,
// so results equal those of the same arithmetic done one lane at a time.
#pragma once

#include <plat/anim.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace plat::anim {

using Lanes = float __attribute__((vector_size(16)));
// Comparison results: all bits set in a lane where it holds.
using LaneMask = int32_t __attribute__((vector_size(16)));

inline Lanes load(const float* p) {
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store(float* p, Lanes v) {
    std::memcpy(p, &v, sizeof v);
}

inline Lanes splat(float f) {
    return Lanes{f, f, f, f};
}

inline Lanes select(LaneMask mask, Lanes yes, Lanes no) {
    return (Lanes)((mask & (LaneMask)yes) | (~mask & (LaneMask)no));
}

inline Lanes sqrt(Lanes v) {
#if defined(__SSE__)
    return _mm_sqrt_ps(v);
#else
    for (int lane = 0; lane < 4; ++lane)
        v[lane] = std::sqrt(v[lane]);
    return v;
#endif
}

// Columns c of a times b: the column-major product, each column summed left to right.
inline void multiply(const ozz::math::Float4x4& a, const ozz::math::Float4x4& b, ozz::math::Float4x4& r) {
    const Lanes a0 = load(a.cols[0]), a1 = load(a.cols[1]), a2 = load(a.cols[2]), a3 = load(a.cols[3]);
    for (int c = 0; c < 4; ++c) {
        const float* bc = b.cols[c];
        store(r.cols[c], a0 * splat(bc[0]) + a1 * splat(bc[1]) + a2 * splat(bc[2]) + a3 * splat(bc[3]));
    }
}

} // namespace plat::anim
