// A colour gradient over a particle's lifetime: colour keys at positions from 0 to 1.
// (Stand-in for the particle system: the keys and their file; sampling comes with the
// particle renderer.)
#pragma once

#include <string>
#include <vector>

namespace QNL {

class Gradient {
public:
    struct Key {
        float pos = 0.0f;
        float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
    };

    // Fills the keys from the "color" elements of a gradient file ("pos", "r", "g", "b",
    // "a"), sorted by position. A missing or unreadable file leaves the gradient as it was
    // and gives false.
    bool loadFromFile(const std::wstring& fileName);
    bool empty() const { return keys.empty(); }

    std::vector<Key> keys;
};

} // namespace QNL
