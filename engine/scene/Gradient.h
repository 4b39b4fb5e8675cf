// A colour over a position from 0 to 1: colour keys sorted by position, read and written as
// XML "color" elements or loaded from a gradient file (a "gradient" element of such keys).
// Particle emitters colour their particles by age with one.
//
// A plain value: copied by assignment, no lock. Built on one thread, read by the owner's
// drawing.
#pragma once

#include <plat/d3dx.h>

#include <pugixml.hpp>

#include <string>
#include <vector>

namespace QNL {

struct GradientKey {
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
    float pos = 0.0f;
};

class Gradient {
public:
    // With at most one key: the default gradient, white at 0 and at 1.
    void ensureDefault();
    // The colour at t: the end colours outside the keys, linear between two keys. A gradient
    // without keys gives transparent black.
    D3DXVECTOR4 getColor(float t) const;
    // One "color" child per key with "pos", "r", "g", "b", "a".
    void save(pugi::xml_node node) const;
    // The keys of the node's "color" children (a missing attribute reads 0), sorted by
    // position; fewer than two give the default gradient.
    void load(pugi::xml_node node);
    // The keys of the file's "gradient" element. A file that does not parse, or has no such
    // element, logs a warning and leaves the gradient without keys.
    void loadFromFile(const std::wstring& path);

    std::vector<GradientKey> keys;
};

} // namespace QNL
