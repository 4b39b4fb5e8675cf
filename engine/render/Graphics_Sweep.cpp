// Graphics: the registry sweep and the object statistics.
#include "engine/render/Graphics.h"

#include "engine/core/Log.h"

#include <chrono>

namespace QNL {

int32_t Graphics::FreeUnusedResources() {
    QLOG(0) << "FreeUnusedResources:";
    // Every kind is swept, in this order, before the first count is written: a mesh's
    // buffers go in the same call, a material's textures only in the next.
    const uint32_t freed[] = {meshes.freeUnused(),          textures.freeUnused(),      materials.freeUnused(),
                              dataBuffers.freeUnused(),     pixelShaders.freeUnused(),  vertexShaders.freeUnused(),
                              geometryShaders.freeUnused(), hullShaders.freeUnused(),   domainShaders.freeUnused(),
                              computeShaders.freeUnused(),  hardwareQueries.freeUnused()};
    const size_t left[] = {meshes.count(),          textures.count(),      materials.count(),
                           dataBuffers.count(),     pixelShaders.count(),  vertexShaders.count(),
                           geometryShaders.count(), hullShaders.count(),   domainShaders.count(),
                           computeShaders.count(),  hardwareQueries.count()};
    const char* const words[] = {" meshes freed (",         " textures freed (",       " materials freed (",
                                 " data buffers freed (",   " pixel shaders freed (",  " vertex shaders freed (",
                                 " geometry shaders freed (", " hull shaders freed (", " domain shaders freed (",
                                 " compute shaders freed (", " queries freed ("};
    int32_t total = 0;
    for (size_t i = 0; i < sizeof(freed) / sizeof(freed[0]); ++i) {
        total += static_cast<int32_t>(freed[i]);
        QLOG(0) << "\t" << freed[i] << words[i] << left[i] << " total)";
    }
    return total;
}

namespace {

// The crash report prints the statistics while the crashed thread waits, perhaps holding a
// registry's mutex for good (a sweep runs destructors under it): such a registry is skipped
// after this wait.
constexpr std::chrono::milliseconds statisticsLockWait{200};

template <class Registry> void logRegistryCount(const Registry& registry, const char* word) {
    size_t count = 0;
    if (registry.sizeWithin(statisticsLockWait, count))
        QLOG(0) << "\t" << count << word;
    else
        QLOG(0) << "\t?" << word << " (skipped, the registry is locked)";
}

} // namespace

void Graphics::PrintStatistics() {
    if (getLogLevel() > 0)
        return;
    QLOG(0) << "Engine objects total:";
    logRegistryCount(blendStates, " blend states");
    logRegistryCount(depthStencilStates, " depth stencil states");
    logRegistryCount(samplerStates, " sampler states");
    logRegistryCount(rasterStates, " raster states");
    logRegistryCount(meshes, " meshes");
    logRegistryCount(textures, " textures");
    logRegistryCount(materials, " materials");
    logRegistryCount(dataBuffers, " data buffers");
    logRegistryCount(pixelShaders, " pixel shaders");
    logRegistryCount(vertexShaders, " vertex shaders");
    logRegistryCount(geometryShaders, " geometry shaders");
    logRegistryCount(hullShaders, " hull shaders");
    logRegistryCount(domainShaders, " domain shaders");
    logRegistryCount(computeShaders, " compute shaders");
}

} // namespace QNL
