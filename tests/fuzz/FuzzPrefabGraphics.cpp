// What the render root of the scene prefab's target (FuzzGraphicsRoot.cpp, no device) loads:
// every model named is an empty mesh and every material is missing (their files have
// fuzz_model and fuzz_material).
#include "engine/render/Graphics.h"
#include "engine/scene/TriMesh.h"

#include <plat/anim.h>

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>

namespace QNL {

// A missing model (an empty name) gives an empty reference, as the real root answers it.
RefPtr<TriMesh> Graphics::LoadTriMesh(const std::wstring& fileName, boost::shared_ptr<ozz::animation::Skeleton>) {
    if (fileName.empty())
        return RefPtr<TriMesh>();
    return RefPtr<TriMesh>(new TriMesh());
}

RefPtr<Material> Graphics::LoadMaterial(uint64_t, bool, std::wstring) {
    return RefPtr<Material>();
}

} // namespace QNL
