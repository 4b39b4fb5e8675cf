// An integer cell point of the map, as scripts make and combine it.
#pragma once

#include <cstdint>

namespace QNL {

// Results beyond 32 bits wrap round (a script's numbers may reach them), where signed
// arithmetic would be undefined and the one quotient too large, -2^31 / -1, would trap.
struct Pos2Dint {
    Pos2Dint(int32_t x = 0, int32_t y = 0) : x(x), y(y) {}

    Pos2Dint operator+(const Pos2Dint& o) const { return Pos2Dint(wrap(u(x) + u(o.x)), wrap(u(y) + u(o.y))); }
    Pos2Dint operator-(const Pos2Dint& o) const { return Pos2Dint(wrap(u(x) - u(o.x)), wrap(u(y) - u(o.y))); }
    Pos2Dint operator*(int32_t n) const { return Pos2Dint(wrap(u(x) * u(n)), wrap(u(y) * u(n))); }
    // n must not be 0; the script form checks it.
    Pos2Dint operator/(int32_t n) const { return Pos2Dint(divide(x, n), divide(y, n)); }

    int32_t x;
    int32_t y;

private:
    static uint32_t u(int32_t v) { return static_cast<uint32_t>(v); }
    static int32_t wrap(uint32_t v) { return static_cast<int32_t>(v); }
    static int32_t divide(int32_t v, int32_t n) { return n == -1 ? wrap(0u - u(v)) : v / n; }
};

} // namespace QNL
