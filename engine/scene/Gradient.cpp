#include "engine/scene/Gradient.h"

#include "engine/core/FS.h"

#include <pugixml.hpp>

#include <algorithm>

namespace QNL {

bool Gradient::loadFromFile(const std::wstring& fileName) {
    if (!FS::fileExists(fileName))
        return false;
    const FileData file = FS::readFile(fileName);
    pugi::xml_document document;
    if (!file.data || !document.load_buffer(file.data.get(), file.size))
        return false;
    std::vector<Key> loaded;
    for (pugi::xml_node color : document.child("gradient").children("color")) {
        Key key;
        key.pos = color.attribute("pos").as_float();
        key.r = color.attribute("r").as_float();
        key.g = color.attribute("g").as_float();
        key.b = color.attribute("b").as_float();
        key.a = color.attribute("a").as_float();
        loaded.push_back(key);
    }
    std::stable_sort(loaded.begin(), loaded.end(), [](const Key& l, const Key& r) { return l.pos < r.pos; });
    keys = std::move(loaded);
    return true;
}

} // namespace QNL
