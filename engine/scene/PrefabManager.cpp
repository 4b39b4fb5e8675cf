#include "engine/scene/PrefabManager.h"

#include "engine/core/FS.h"

#include <pugixml.hpp>

namespace QNL {

PrefabManager* PrefabManager::getInstance() {
    static PrefabManager manager;
    return &manager;
}

Prefab* PrefabManager::getPrefab(const std::wstring& name) {
    if (name.empty())
        return nullptr;
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = prefabs.find(name);
    if (found != prefabs.end())
        return found->second.get();
    // A file that cannot be read, or that is no document, is asked for again next time.
    const FileData file = FS::readFile(name);
    if (file.size == 0)
        return nullptr;
    pugi::xml_document document;
    if (!document.load_buffer(file.data.get(), file.size) || !document.document_element())
        return nullptr;
    auto prefab = std::make_unique<Prefab>();
    prefab->name = name;
    // Models carry no bounds yet: every prefab has the radius 1.
    prefab->radius = 1.0f;
    return prefabs.emplace(name, std::move(prefab)).first->second.get();
}

} // namespace QNL
