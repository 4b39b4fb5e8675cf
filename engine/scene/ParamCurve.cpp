#include "engine/scene/ParamCurve.h"

#include <cmath>
#include <sstream>
#include <string>

namespace QNL {

namespace {

constexpr float bakeTolerance = 0.0001f;

struct CurveCubic {
    float p0, p1, p2, p3;
    float at(float t) const {
        const float u = 1.0f - t;
        return u * u * u * p0 + 3.0f * u * u * t * p1 + 3.0f * u * t * t * p2 + t * t * t * p3;
    }
};

const char* curveTypeText(int32_t type) {
    if (type == 0)
        return "linear";
    return type == 1 ? "symmetric" : "no symmetric";
}

int32_t curveTypeOf(const char* text) {
    const std::string value(text);
    if (value == "linear")
        return 0;
    return value == "symmetric" ? 2 : 1;
}

std::string curveNumber(float value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

} // namespace

ParamCurve::ParamCurve() {
    points = {CurvePoint{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0},
              CurvePoint{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0}};
    bake();
}

void ParamCurve::bake() {
    if (points.empty())
        return;
    for (int i = 0; i < tableSize - 1; ++i) {
        const float x = static_cast<float>(i) / 256.0f;
        for (size_t s = 0; s + 1 < points.size(); ++s) {
            const CurvePoint& p = points[s];
            const CurvePoint& q = points[s + 1];
            if (!(p.x <= x && x <= q.x))
                continue;
            const CurveCubic bx{p.x, p.gx2, q.gx1, q.x};
            const CurveCubic by{p.y, p.gy2, q.gy1, q.y};
            float t = 0.5f, step = 0.25f;
            for (int n = 0; n < maxBisectionSteps && std::fabs(bx.at(t) - x) > bakeTolerance; ++n) {
                t += x > bx.at(t) ? step : -step;
                step *= 0.5f;
            }
            table[static_cast<size_t>(i)] = Sample{bx.at(t), by.at(t)};
            break;
        }
    }
    table[tableSize - 1] = Sample{points.back().x, points.back().y};
}

float ParamCurve::value(float t) const {
    // A value of 1 or more would read past the last entry, a negative one before the first.
    const float scaled = std::fmin(std::fmax(t, 0.0f), 0.99999994f) * 256.0f;
    const int i = static_cast<int>(scaled);
    const float f = scaled - static_cast<float>(i);
    return table[static_cast<size_t>(i)].y * (1.0f - f) + table[static_cast<size_t>(i) + 1].y * f;
}

void ParamCurve::save(pugi::xml_node node) const {
    for (size_t i = 0; i < points.size(); ++i) {
        const CurvePoint& p = points[i];
        pugi::xml_node child = node.append_child(("point" + std::to_string(i)).c_str());
        child.append_attribute("x").set_value(curveNumber(p.x).c_str());
        child.append_attribute("y").set_value(curveNumber(p.y).c_str());
        child.append_attribute("gx1").set_value(curveNumber(p.gx1).c_str());
        child.append_attribute("gy1").set_value(curveNumber(p.gy1).c_str());
        child.append_attribute("gx2").set_value(curveNumber(p.gx2).c_str());
        child.append_attribute("gy2").set_value(curveNumber(p.gy2).c_str());
        child.append_attribute("type").set_value(curveTypeText(p.type));
    }
}

void ParamCurve::load(pugi::xml_node node) {
    points.clear();
    for (size_t i = 0;; ++i) {
        const pugi::xml_node child = node.child(("point" + std::to_string(i)).c_str());
        if (!child)
            break;
        CurvePoint p;
        p.x = child.attribute("x").as_float();
        p.y = child.attribute("y").as_float();
        p.gx1 = child.attribute("gx1").as_float();
        p.gy1 = child.attribute("gy1").as_float();
        p.gx2 = child.attribute("gx2").as_float();
        p.gy2 = child.attribute("gy2").as_float();
        p.type = curveTypeOf(child.attribute("type").as_string());
        points.push_back(p);
    }
    bake();
}

} // namespace QNL
