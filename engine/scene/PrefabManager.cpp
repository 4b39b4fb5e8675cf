#include "engine/scene/PrefabManager.h"

namespace QNL {

PrefabManager* PrefabManager::getInstance() {
    static PrefabManager manager;
    return &manager;
}

Prefab* PrefabManager::getPrefab(const std::wstring& name) {
    if (name.empty())
        return nullptr;
    std::lock_guard<std::mutex> lock(mutex);
    std::unique_ptr<Prefab>& prefab = prefabs[name];
    if (!prefab) {
        prefab.reset(new Prefab);
        prefab->name = name;
    }
    return prefab.get();
}

} // namespace QNL
