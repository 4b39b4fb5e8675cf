// A character description: skeleton, body prefab, bones and animations, read from a
// character XML. (Stand-in: the names and lengths that the living objects use; skinning
// data comes with the animation code.)
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace QNL {

struct CharacterDescription {
    struct Animation {
        std::string name;
        // Seconds of one loop.
        float length = 1.0f;
    };
    std::wstring prefab;
    std::vector<std::string> bones;
    std::vector<Animation> animations;
};

// Reads <character prefab="..."><bone name="..."/><animation name="..." length="..."/>
// through the file system; null when the file is missing or not such a document.
std::shared_ptr<CharacterDescription> loadCharFromConfig(const std::wstring& path);

} // namespace QNL
