#include "engine/render/Graphics.h"

#include "engine/core/Guarded.h"
#include "engine/core/Log.h"
#include "engine/core/WideToNarrow.h"
#include "engine/render/Utils.h"

#include <mutex>

namespace QNL {

namespace {

// The material-loading mutex: first in the loading lock order (then the scheme build
// mutex, the texture-loading mutex, the registries). Recursive, as a material load asks
// for its scheme under it.
std::recursive_mutex& materialLoadMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

} // namespace

RefPtr<MaterialSheme> Graphics::LoadMatSheme(uint64_t flags, std::wstring fileName) {
    std::lock_guard<std::recursive_mutex> lock(materialLoadMutex());
    const std::wstring name = normalizePath(std::move(fileName));
    for (size_t i = 0; i < materialShemes.size(); ++i) {
        const RefPtr<MaterialSheme> sheme = materialShemes.get(i);
        if (sheme && sheme->m_flags == flags && sheme->getName() == name)
            return sheme;
    }
    MaterialSheme* sheme = nullptr;
    guardedStep(QNL_HERE, "Graphics::LoadMatSheme(" + wideToNarrow(name) + ")", [&] {
        sheme = new MaterialSheme();
        sheme->m_flags = flags;
        sheme->setName(name);
        sheme->loadFromFile();
    });
    const RefPtr<MaterialSheme> registered = materialShemes.add(sheme);
    registered->build();
    return registered;
}

RefPtr<Material> Graphics::LoadMaterial(uint64_t flags, bool asyncTextures, std::wstring fileName) {
    std::lock_guard<std::recursive_mutex> lock(materialLoadMutex());
    std::wstring name;
    RefPtr<Material> found;
    guardedStep(QNL_HERE, [&] {
        name = normalizePath(std::move(fileName));
        // One hold of the registry mutex: a sweep on another thread cannot move entries past the scan.
        found = materials.find(
            [&](const Material& material) { return material.m_flags == flags && material.getName() == name; });
    });
    if (found)
        return found;
    Material* material = nullptr;
    try {
        material = new Material();
    } catch (const std::bad_alloc&) {
        QLOG_STOP << "Material ERROR!";
    }
    material->m_flags = flags;
    guardedStep(QNL_HERE, "Material [" + wideToNarrow(name) + "] ERROR!", [&] {
        material->setName(name);
        material->Load(asyncTextures);
    });
    return materials.add(material);
}

} // namespace QNL
