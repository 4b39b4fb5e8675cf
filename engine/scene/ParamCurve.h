// A curve of a particle parameter over its lifetime: points with handles, baked into a table
// before use. (Stand-in for the particle system: points, handles and a linear bake.)
#pragma once

#include <vector>

namespace QNL {

class ParamCurve {
public:
    struct Point {
        float x = 0.0f, y = 0.0f;
        // Slopes on the left and the right of the point.
        float handleIn = 0.0f, handleOut = 0.0f;
    };
    static constexpr int bakedSize = 32;

    // The default curve: (0, 0) and (1, 1).
    ParamCurve();

    void addPoint(float x, float y, float handleIn, float handleOut);
    // Samples the points, stably ordered by x, at bakedSize even steps from 0 to 1.
    void bake();
    bool isBaked() const { return !baked.empty(); }
    // The baked value at t (clamped to 0..1); the linear default before the first bake.
    float evaluate(float t) const;

    std::vector<Point> points;
    std::vector<float> baked;
};

} // namespace QNL
