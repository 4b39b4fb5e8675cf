// A loaded prefab: the model of its full-detail level and up to seven coarser levels, each
// a mesh with 24 material slots, sorted by the view distance from which they apply. Made
// once per name by the prefab manager and never changed or freed afterwards, so readers
// take no lock.
//
// Prefab file (XML, first top-level "model" element): res names the level-0 model, its
// "mat" children (id 1..24, res) fill the material slots; each "lod" child with a distance
// adds a level with its own res and "mat" children. A file that cannot be read or parsed or
// has no model stops the program; a "mat" with an id outside 1..24 and each "lod" with a
// distance beyond the seventh are logged and left out.
#pragma once

#include "engine/scene/PrefabLod.h"

#include <plat/anim.h>

#include <boost/shared_ptr.hpp>

#include <atomic>
#include <cstdint>
#include <string>

namespace pugi {
class xml_node;
}

namespace QNL {

// Multiplies every level's squared switch distance; 1 at 1920 x 1080.
extern float lodDistanceScale;

class ModelPrefab {
public:
    static constexpr uint32_t maxLods = 8;

    // Reads the prefab file named name; meshes are bound to the skeleton when there is one
    // and materials take their skinned variant.
    ModelPrefab(const std::wstring& name, boost::shared_ptr<ozz::animation::Skeleton> skeleton);
    // A prefab of one level around a mesh made in code, without materials.
    ModelPrefab(const std::wstring& name, RefPtr<TriMesh> mesh);
    ModelPrefab(const ModelPrefab&) = delete;
    ModelPrefab& operator=(const ModelPrefab&) = delete;

    // The level to draw at a squared view distance.
    uint32_t selectLod(float viewDistanceSq) const;
    // The radius of the level-0 mesh (0 without one): the size the game gives the model.
    float getModelSize() const;

    bool hasAlphaClip = false;
    std::wstring prefabName;
    std::atomic<uint32_t> lodCount{0};
    PrefabLod lods[maxLods];

private:
    PrefabMaterials loadMaterials(const pugi::xml_node& element, bool skinned) const;
    void addLod(float distance, const RefPtr<TriMesh>& mesh, const PrefabMaterials& materials);
    void loadLevels(const pugi::xml_node& model, const boost::shared_ptr<ozz::animation::Skeleton>& skeleton);
    void findAlphaClip();
    std::string narrowName() const;
};

} // namespace QNL
