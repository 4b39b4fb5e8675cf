// The game's side of the navigation library: the navigation settings read from
// "cfg/navigation.xml" (the defaults stay when the file is missing or not a settings file),
// the changed-rectangle callback into the map, the buildings' collision geometry, and the
// collision models, each read once from its file and kept while the map lives.
//
// Threads: the settings are written only by the constructor; getCollisionModel may be called
// from any thread (the cache has its own lock) and a model it returned never changes.
#pragma once

#include "game/terrain/CollisionModel.h"

#include <Navigation/PathfinderInfoBase.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace QNL {

class PathfinderInfo : public PathfinderInfoBase {
public:
    // The defaults, then the settings file.
    PathfinderInfo();
    ~PathfinderInfo() override;

    // Forwards to the map (GameMap::onNavigationRectChanged).
    void onRectChanged(const D3DXVECTOR2& min, const D3DXVECTOR2& max) override;
    // The collision geometry of every building of the map whose footprint box overlaps
    // [min, max] (edges included).
    void getCollisionGeometry(const D3DXVECTOR2& min, const D3DXVECTOR2& max, std::vector<CollisionSegment>& segments,
                              std::vector<D3DXVECTOR2>& points) override;
    // The model of the file, read on first use; null for an empty name. A file without data
    // stops the program.
    const CollisionModel* getCollisionModel(const std::wstring& name);

    // Reads the settings document; missing or foreign documents keep the current values.
    void loadSettings(const std::wstring& path);

private:
    std::map<std::wstring, std::unique_ptr<CollisionModel>> collisionModels;
    std::mutex collisionMutex;
};

} // namespace QNL
