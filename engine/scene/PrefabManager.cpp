#include "engine/scene/PrefabManager.h"

#include "engine/core/FS.h"
#include "engine/core/Guarded.h"
#include "engine/core/WideToNarrow.h"

#include <algorithm>
#include <new>

namespace QNL {

namespace {

bool byName(const ModelPrefab* a, const ModelPrefab* b) {
    return a->prefabName < b->prefabName;
}

} // namespace

PrefabManager* PrefabManager::getInstance() {
    static PrefabManager* manager = new PrefabManager();
    return manager;
}

ModelPrefab* PrefabManager::getPrefab(const std::wstring& name,
                                      boost::shared_ptr<ozz::animation::Skeleton> skeleton) {
    return loadPrefab(name, skeleton);
}

ModelPrefab* PrefabManager::loadPrefab(const std::wstring& name,
                                       const boost::shared_ptr<ozz::animation::Skeleton>& skeleton) {
    return findOrMake(name, [&](void* cell) {
        if (meshMaker)
            return new (cell) ModelPrefab(name, meshMaker(name));
        return new (cell) ModelPrefab(name, skeleton);
    });
}

void PrefabManager::setMeshMaker(MeshMaker maker) {
    std::lock_guard<std::mutex> lock(mutex);
    meshMaker = std::move(maker);
}

bool PrefabManager::hasMeshMaker() const {
    std::lock_guard<std::mutex> lock(mutex);
    return static_cast<bool>(meshMaker);
}

bool PrefabManager::canMake(const std::wstring& name) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto found = find(name);
        if (meshMaker || (found != cache.end() && (*found)->prefabName == name))
            return true;
    }
    int error = 0;
    return FS::getFileSize(name, &error) != 0;
}

ModelPrefab* PrefabManager::addPrefab(const std::wstring& name, RefPtr<TriMesh> mesh) {
    return findOrMake(name, [&](void* cell) { return new (cell) ModelPrefab(name, mesh); });
}

std::vector<ModelPrefab*>::iterator PrefabManager::find(const std::wstring& name) {
    return std::lower_bound(
        cache.begin(), cache.end(), name,
        [](const ModelPrefab* prefab, const std::wstring& key) { return prefab->prefabName < key; });
}

template <class Make> ModelPrefab* PrefabManager::findOrMake(const std::wstring& name, Make make) {
    std::lock_guard<std::mutex> lock(mutex);
    ModelPrefab* prefab = nullptr;
    guardedStep(QNL_HERE, [&] {
        const auto found = find(name);
        if (found != cache.end() && (*found)->prefabName == name)
            prefab = *found;
    });
    if (prefab)
        return prefab;
    void* cell = nullptr;
    guardedStep(QNL_HERE, [&] { cell = pool.allocate(); });
    guardedStep(QNL_HERE, "ModelPrefab(" + wideToNarrow(name) + ")", [&] { prefab = make(cell); });
    guardedStep(QNL_HERE, [&] { cache.push_back(prefab); });
    guardedStep(QNL_HERE, [&] { std::sort(cache.begin(), cache.end(), byName); });
    return prefab;
}

void PrefabManager::releasePrefabs() {
    std::lock_guard<std::mutex> lock(mutex);
    for (ModelPrefab* prefab : cache) {
        prefab->~ModelPrefab();
        pool.release(prefab);
    }
    cache.clear();
}

size_t PrefabManager::size() {
    std::lock_guard<std::mutex> lock(mutex);
    return cache.size();
}

} // namespace QNL
