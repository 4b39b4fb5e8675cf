// An integer cell point of the map, as scripts make and combine it.
#pragma once

#include <cstdint>

namespace QNL {

struct Pos2Dint {
    Pos2Dint(int32_t x = 0, int32_t y = 0) : x(x), y(y) {}

    Pos2Dint operator+(const Pos2Dint& o) const { return Pos2Dint(x + o.x, y + o.y); }
    Pos2Dint operator-(const Pos2Dint& o) const { return Pos2Dint(x - o.x, y - o.y); }
    Pos2Dint operator*(int32_t n) const { return Pos2Dint(x * n, y * n); }
    // n must not be 0; the script form checks it.
    Pos2Dint operator/(int32_t n) const { return Pos2Dint(x / n, y / n); }

    int32_t x;
    int32_t y;
};

} // namespace QNL
