// A splat rule: three remap curves over a cell's slope, height and exposure, and the layer
// the rule paints where the product of their weights exceeds 0.5.
#pragma once

#include <cstdint>

namespace pugi {
class xml_node;
}

namespace QNL {

// A noise offset (scale, mult, bias) added to a measure, then a window (rising from inStart to
// inEnd, falling from outStart to outEnd) that turns it into a weight. inEnd >= inStart and
// outEnd >= outStart after load.
struct RemapCurve {
    float scale = 1.0f;
    float mult = 1.0f;
    float bias = 0.0f;
    float inStart = 0.0f;
    float inEnd = 0.0f;
    float outStart = 1000.0f;
    float outEnd = 1000.0f;

    // Reads the seven attributes (defaults above; a missing element gives all defaults).
    bool load(const pugi::xml_node& element);
    // bias + mult * (five octaves of 3D simplex noise mapped to 0..1); bias when mult is 0.
    float noiseOffset(float x, float y, float h) const;
    // The noise of noiseOffset before mult and bias: five octaves at this scale, mapped to 0..1.
    static float octaveNoise(float scale, float x, float y, float h);
    // noiseOffset from the noise octaveNoise gives at this curve's scale.
    float offsetFrom(float noise) const { return noise * mult + bias; }
    // The window's weight of v, clamped to 0..1.
    float weight(float v) const;
    // True when a noiseless curve weighs every measure from low to high as 1: the rise grows
    // and the fall shrinks with the value, so their ends tell.
    bool weighsOneOver(float low, float high) const;

private:
    float rise(float v) const;
    float fall(float v) const;
};

struct SplatRule {
    RemapCurve slope;
    RemapCurve height;
    RemapCurve ao;
    uint8_t texIndex = 0;
};

} // namespace QNL
