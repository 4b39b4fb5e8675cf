// Four floats at once, for the searches' key and distance scans: every lane operation is the
// scalar one, so a scan over lanes gives the scalar loop's result.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace QNL {

using FloatLanes = float __attribute__((vector_size(16)));
using FloatLaneMask = int32_t __attribute__((vector_size(16)));
constexpr size_t floatLaneCount = 4;

// Lane by lane a < b ? a : b (minps is exactly that).
inline FloatLanes smallerLanes(FloatLanes a, FloatLanes b) {
#if defined(__SSE__)
    return (FloatLanes)_mm_min_ps((__m128)a, (__m128)b);
#else
    const FloatLaneMask aSmaller = a < b;
    return (FloatLanes)((aSmaller & (FloatLaneMask)a) | (~aSmaller & (FloatLaneMask)b));
#endif
}

} // namespace QNL
