#include "engine/scene/CharacterDescription.h"

#include "engine/core/FS.h"
#include "engine/core/FileData.h"

#include <pugixml.hpp>

namespace QNL {

std::shared_ptr<CharacterDescription> loadCharFromConfig(const std::wstring& path) {
    if (!FS::fileExists(path))
        return nullptr;
    const FileData file = FS::readFile(path);
    if (file.size == 0)
        return nullptr;
    const std::string text = file.toString();
    pugi::xml_document document;
    if (!document.load_buffer(text.data(), text.size()))
        return nullptr;
    const pugi::xml_node root = document.child("character");
    if (!root)
        return nullptr;
    auto description = std::make_shared<CharacterDescription>();
    const std::string prefab = root.attribute("prefab").as_string("");
    description->prefab.assign(prefab.begin(), prefab.end());
    for (pugi::xml_node bone : root.children("bone"))
        description->bones.push_back(bone.attribute("name").as_string(""));
    for (pugi::xml_node animation : root.children("animation"))
        description->animations.push_back(
            {animation.attribute("name").as_string(""), animation.attribute("length").as_float(1.0f)});
    return description;
}

} // namespace QNL
