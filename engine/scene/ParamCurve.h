// A parameter over a position from 0 to 1: cubic Bezier segments between consecutive points,
// each point with an incoming and an outgoing handle (absolute positions), baked into a table
// of 257 samples so that a particle's value is one lookup. Read and written as XML children
// "point0", "point1" ... of a node.
//
// A plain value: copied by assignment (points and table), no lock. The table is valid after
// a bake; the constructor and load bake, code that edits points must call bake itself.
#pragma once

#include <pugixml.hpp>

#include <array>
#include <cstdint>
#include <vector>

namespace QNL {

struct CurvePoint {
    float x = 0.0f, y = 0.0f;
    // Incoming handle.
    float gx1 = 0.0f, gy1 = 0.0f;
    // Outgoing handle.
    float gx2 = 0.0f, gy2 = 0.0f;
    // The editor's handle mode (0 linear, 1 symmetric, other: not symmetric); not used for
    // the shape.
    int32_t type = 0;
};

class ParamCurve {
public:
    struct Sample {
        float x = 0.0f, y = 0.0f;
    };
    static constexpr int tableSize = 257;
    // Steps of the search for a sample's curve parameter; far below float resolution, so a
    // segment whose x runs backwards still ends its search.
    static constexpr int maxBisectionSteps = 48;

    // The line y = x from (0, 0) to (1, 1), baked.
    ParamCurve();

    // Entry i < 256 becomes the curve at x = i / 256 (the first segment whose ends enclose x;
    // unchanged when none does), entry 256 the last point. Without points nothing changes.
    void bake();
    // The table's y at t, linear between entries; t is held inside [0, 1).
    float value(float t) const;
    // One child "point" + index per point, with "x", "y", "gx1", "gy1", "gx2", "gy2", "type".
    void save(pugi::xml_node node) const;
    // The points of the children point0, point1 ... up to the first missing index (missing
    // attributes read 0), then a bake.
    void load(pugi::xml_node node);

    std::vector<CurvePoint> points;
    std::array<Sample, tableSize> table{};
};

} // namespace QNL
