// Simplex noise in two and three dimensions and its octave sums.
#pragma once

#include <cstdint>

namespace QNL {

// The reference permutation of 0..255 of improved Perlin noise.
extern const uint8_t perlinPermutation[256];

float rawNoise2d(float x, float y);
float rawNoise3d(float x, float y, float z);
// The normalized sum of octaves of rawNoise2d; 2.5 octaves give 3 terms.
float octaveNoise2d(float octaves, float persistence, float scale, float x, float y);
// octaveNoise2d mapped from -1..1 to low..high.
float scaledOctaveNoise2d(float octaves, float persistence, float scale, float low, float high, float x, float y);

} // namespace QNL
