// Graphics: the registry sweep and the object statistics.
#include "engine/render/Graphics.h"

#include "engine/core/Log.h"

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

void Graphics::PrintStatistics() {
    if (getLogLevel() > 0)
        return;
    QLOG(0) << "Engine objects total:";
    const struct {
        size_t count;
        const char* word;
    } counted[] = {
        {blendStates.count(), " blend states"},
        {depthStencilStates.count(), " depth stencil states"},
        {samplerStates.count(), " sampler states"},
        {rasterStates.count(), " raster states"},
        {meshes.count(), " meshes"},
        {textures.count(), " textures"},
        {materials.count(), " materials"},
        {dataBuffers.count(), " data buffers"},
        {pixelShaders.count(), " pixel shaders"},
        {vertexShaders.count(), " vertex shaders"},
        {geometryShaders.count(), " geometry shaders"},
        {hullShaders.count(), " hull shaders"},
        {domainShaders.count(), " domain shaders"},
        {computeShaders.count(), " compute shaders"},
    };
    for (const auto& kind : counted)
        QLOG(0) << "\t" << kind.count << kind.word;
}

} // namespace QNL
