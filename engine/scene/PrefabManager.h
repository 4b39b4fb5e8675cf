// The prefabs of the process by file name: each read once, on first request, and kept for
// the rest of the run in cells of the manager's pool. The cache is a vector sorted by name
// (case-sensitive), searched by halving.
//
// Threads: any thread may ask; mutex serialises requests completely, a load included, and
// is not recursive (nothing called while loading asks for a prefab). Readers of a returned
// prefab take no lock: it is complete before it enters the cache and never changes.
#pragma once

#include "engine/scene/ModelPrefab.h"
#include "engine/scene/PrefabPool.h"

#include <plat/anim.h>

#include <boost/shared_ptr.hpp>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace QNL {

class PrefabManager {
public:
    // The one manager, made on first use (first on the main thread, before other threads ask).
    static PrefabManager* getInstance();

    // The cached prefab of that name, or the newly loaded one; never null (a prefab that
    // cannot be loaded stops the program). The skeleton counts only for the first request.
    ModelPrefab* getPrefab(const std::wstring& name, boost::shared_ptr<ozz::animation::Skeleton> skeleton);
    // Adds a prefab made in code under its name, in place of a file; an existing name is kept.
    ModelPrefab* addPrefab(const std::wstring& name, RefPtr<TriMesh> mesh);
    // While set, a new prefab is one level around the mesh that the maker makes for its name,
    // and no file is read: for programs without model files or a render device (tests). Null
    // (the default) reads the files again.
    using MeshMaker = std::function<RefPtr<TriMesh>(const std::wstring& name)>;
    void setMeshMaker(MeshMaker maker);
    // Whether prefabs are made by a mesh maker instead of from their files.
    bool hasMeshMaker() const;
    // Whether a request for the name finds a prefab rather than stopping: it is cached, a mesh
    // maker makes it, or its file is there and not empty.
    bool canMake(const std::wstring& name);
    // Destroys every cached prefab, releasing its meshes and materials: for the end of a
    // graphics device's life (tests), when no brush or batch refers to them any more.
    void releasePrefabs();
    size_t size();

private:
    ModelPrefab* loadPrefab(const std::wstring& name, const boost::shared_ptr<ozz::animation::Skeleton>& skeleton);
    std::vector<ModelPrefab*>::iterator find(const std::wstring& name);
    template <class Make> ModelPrefab* findOrMake(const std::wstring& name, Make make);

    mutable std::mutex mutex;
    PrefabPool pool;
    std::vector<ModelPrefab*> cache;
    MeshMaker meshMaker;
};

} // namespace QNL
