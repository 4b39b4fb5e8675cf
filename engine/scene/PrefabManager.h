// The prefabs of the scene by file name: each loaded once, on first use, and kept for the
// life of the process.
//
// Threads: getPrefab may be called from any thread; the cache has its own lock.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace QNL {

struct Prefab {
    std::wstring name;
    // The radius of the prefab's model bounds.
    float radius = 1.0f;
};

class PrefabManager {
public:
    // The one manager, made on first use.
    static PrefabManager* getInstance();
    // The loaded prefab, loading it on first use; null when it cannot be loaded.
    Prefab* getPrefab(const std::wstring& name);

private:
    std::mutex mutex;
    std::map<std::wstring, std::unique_ptr<Prefab>> prefabs;
};

} // namespace QNL
