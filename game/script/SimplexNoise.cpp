#include "game/script/SimplexNoise.h"

#include <algorithm>
#include <cmath>

namespace QNL {

const uint8_t perlinPermutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

namespace {

const int grad3[12][3] = {{1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0}, {1, 0, 1},  {-1, 0, 1},
                          {1, 0, -1}, {-1, 0, -1}, {0, 1, 1},  {0, -1, 1}, {0, 1, -1}, {0, -1, -1}};



struct Perm {
    int p[512];
    Perm() {
        for (int i = 0; i < 512; ++i)
            p[i] = perlinPermutation[i & 255];
    }
};
const Perm perm;

// Lattice coordinates stay well inside int, sums of three included; a coordinate beyond
// (a huge scale from a settings file, infinity, NaN) reads as 0.
constexpr float largestCoordinate = 5.0e8f;

int fastfloor(float v) {
    if (!(v > -largestCoordinate && v < largestCoordinate))
        return 0;
    return v > 0 ? static_cast<int>(v) : static_cast<int>(v) - 1;
}

// Past this many octaves the frequency has left the lattice range (and a float's precision),
// so further octaves add nothing; the bound also keeps a huge count from looping for ever.
constexpr float largestOctaveCount = 64.f;

float dot2(const int* g, float x, float y) {
    return static_cast<float>(g[0]) * x + static_cast<float>(g[1]) * y;
}

float dot3(const int* g, float x, float y, float z) {
    return static_cast<float>(g[0]) * x + static_cast<float>(g[1]) * y + static_cast<float>(g[2]) * z;
}

} // namespace

float rawNoise2d(float x, float y) {
    const float sqrt3 = std::sqrt(3.f);
    const float F2 = 0.5f * (sqrt3 - 1.f);
    const float G2 = (3.f - sqrt3) / 6.f;
    const float s = (x + y) * F2;
    const int i = fastfloor(x + s);
    const int j = fastfloor(y + s);
    const float t = static_cast<float>(i + j) * G2;
    const float x0 = x - (static_cast<float>(i) - t);
    const float y0 = y - (static_cast<float>(j) - t);
    const int i1 = x0 > y0 ? 1 : 0;
    const int j1 = x0 > y0 ? 0 : 1;
    const float x1 = x0 - static_cast<float>(i1) + G2;
    const float y1 = y0 - static_cast<float>(j1) + G2;
    const float x2 = x0 - 1.f + 2.f * G2;
    const float y2 = y0 - 1.f + 2.f * G2;
    const int ii = i & 255;
    const int jj = j & 255;
    const int* p = perm.p;
    const int gi0 = p[ii + p[jj]] % 12;
    const int gi1 = p[ii + i1 + p[jj + j1]] % 12;
    const int gi2 = p[ii + 1 + p[jj + 1]] % 12;
    float n0 = 0, n1 = 0, n2 = 0;
    float t0 = 0.5f - x0 * x0 - y0 * y0;
    if (t0 >= 0) {
        t0 *= t0;
        n0 = t0 * t0 * dot2(grad3[gi0], x0, y0);
    }
    float t1 = 0.5f - x1 * x1 - y1 * y1;
    if (t1 >= 0) {
        t1 *= t1;
        n1 = t1 * t1 * dot2(grad3[gi1], x1, y1);
    }
    float t2 = 0.5f - x2 * x2 - y2 * y2;
    if (t2 >= 0) {
        t2 *= t2;
        n2 = t2 * t2 * dot2(grad3[gi2], x2, y2);
    }
    return 70.f * (n0 + n1 + n2);
}

float rawNoise3d(float x, float y, float z) {
    const float F3 = 1.f / 3.f;
    const float G3 = 1.f / 6.f;
    const float s = (x + y + z) * F3;
    const int i = fastfloor(x + s);
    const int j = fastfloor(y + s);
    const int k = fastfloor(z + s);
    const float t = static_cast<float>(i + j + k) * G3;
    const float x0 = x - (static_cast<float>(i) - t);
    const float y0 = y - (static_cast<float>(j) - t);
    const float z0 = z - (static_cast<float>(k) - t);
    int i1, j1, k1, i2, j2, k2;
    if (x0 >= y0) {
        if (y0 >= z0) {
            i1 = 1; j1 = 0; k1 = 0; i2 = 1; j2 = 1; k2 = 0;
        } else if (x0 >= z0) {
            i1 = 1; j1 = 0; k1 = 0; i2 = 1; j2 = 0; k2 = 1;
        } else {
            i1 = 0; j1 = 0; k1 = 1; i2 = 1; j2 = 0; k2 = 1;
        }
    } else {
        if (y0 < z0) {
            i1 = 0; j1 = 0; k1 = 1; i2 = 0; j2 = 1; k2 = 1;
        } else if (x0 < z0) {
            i1 = 0; j1 = 1; k1 = 0; i2 = 0; j2 = 1; k2 = 1;
        } else {
            i1 = 0; j1 = 1; k1 = 0; i2 = 1; j2 = 1; k2 = 0;
        }
    }
    const float x1 = x0 - i1 + G3, y1 = y0 - j1 + G3, z1 = z0 - k1 + G3;
    const float x2 = x0 - i2 + 2.f * G3, y2 = y0 - j2 + 2.f * G3, z2 = z0 - k2 + 2.f * G3;
    const float x3 = x0 - 1.f + 3.f * G3, y3 = y0 - 1.f + 3.f * G3, z3 = z0 - 1.f + 3.f * G3;
    const int ii = i & 255, jj = j & 255, kk = k & 255;
    const int* p = perm.p;
    const int gi0 = p[ii + p[jj + p[kk]]] % 12;
    const int gi1 = p[ii + i1 + p[jj + j1 + p[kk + k1]]] % 12;
    const int gi2 = p[ii + i2 + p[jj + j2 + p[kk + k2]]] % 12;
    const int gi3 = p[ii + 1 + p[jj + 1 + p[kk + 1]]] % 12;
    auto corner = [](const int* g, float cx, float cy, float cz) {
        float tc = 0.6f - cx * cx - cy * cy - cz * cz;
        if (tc < 0)
            return 0.f;
        tc *= tc;
        return tc * tc * dot3(g, cx, cy, cz);
    };
    return 32.f * (corner(grad3[gi0], x0, y0, z0) + corner(grad3[gi1], x1, y1, z1) +
                   corner(grad3[gi2], x2, y2, z2) + corner(grad3[gi3], x3, y3, z3));
}

float octaveNoise2d(float octaves, float persistence, float scale, float x, float y) {
    float total = 0.f, frequency = scale, amplitude = 1.f, amplitudeSum = 0.f;
    const float terms = std::min(octaves, largestOctaveCount);
    for (int i = 0; static_cast<float>(i) < terms; ++i) {
        total += rawNoise2d(x * frequency, y * frequency) * amplitude;
        frequency *= 2.f;
        amplitudeSum += amplitude;
        amplitude *= persistence;
    }
    return total / amplitudeSum;
}

float scaledOctaveNoise2d(float octaves, float persistence, float scale, float low, float high, float x, float y) {
    const float n = octaveNoise2d(octaves, persistence, scale, x, y);
    return (n * (high - low) + (high + low)) * 0.5f;
}

} // namespace QNL
