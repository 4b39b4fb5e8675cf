#include "game/render/SplatRule.h"

#include "game/script/SimplexNoise.h"

#include <pugixml.hpp>

#include <cstdlib>

namespace QNL {

namespace {

// A present attribute reads its leading number (0 when none), an absent one the default.
float readAttribute(const pugi::xml_node& element, const char* name, float fallback) {
    const pugi::xml_attribute attribute = element.attribute(name);
    if (!attribute)
        return fallback;
    return static_cast<float>(std::strtod(attribute.value(), nullptr));
}

} // namespace

bool RemapCurve::load(const pugi::xml_node& element) {
    scale = readAttribute(element, "scale", 1.0f);
    mult = readAttribute(element, "mult", 1.0f);
    bias = readAttribute(element, "bias", 0.0f);
    inStart = readAttribute(element, "inStart", 0.0f);
    inEnd = readAttribute(element, "inEnd", 0.0f);
    outStart = readAttribute(element, "outStart", 1000.0f);
    outEnd = readAttribute(element, "outEnd", 1000.0f);
    if (inStart > inEnd)
        inEnd = inStart;
    if (outStart > outEnd)
        outEnd = outStart;
    return true;
}

float RemapCurve::noiseOffset(float x, float y, float h) const {
    if (mult == 0.0f)
        return bias;
    return offsetFrom(octaveNoise(scale, x, y, h));
}

float RemapCurve::octaveNoise(float scale, float x, float y, float h) {
    float total = 0.0f;
    float norm = 0.0f;
    float frequency = 1.0f;
    float amplitude = 1.0f;
    for (int octave = 0; octave < 5; ++octave) {
        const float f = scale * frequency;
        total += amplitude * rawNoise3d(x * f, y * f, h * f);
        norm += amplitude;
        frequency *= 2.0f;
        amplitude *= 0.5f;
    }
    return ((total / norm) + 1.0f) * 0.5f;
}

float RemapCurve::rise(float v) const {
    return inEnd - inStart > 0.001f ? (v - inStart) / (inEnd - inStart) : (v > inEnd ? 1.0f : 0.0f);
}

float RemapCurve::fall(float v) const {
    return outEnd - outStart > 0.001f ? (outEnd - v) / (outEnd - outStart) : (outEnd > v ? 1.0f : 0.0f);
}

float RemapCurve::weight(float v) const {
    const float w = rise(v) * fall(v);
    if (w < 0.0f)
        return 0.0f;
    return w > 1.0f ? 1.0f : w;
}

bool RemapCurve::weighsOneOver(float low, float high) const {
    return mult == 0.0f && rise(low + bias) >= 1.0f && fall(high + bias) >= 1.0f;
}

} // namespace QNL
