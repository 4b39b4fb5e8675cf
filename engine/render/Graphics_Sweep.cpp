// Graphics: the registry sweep and the object statistics.
#include "engine/render/Graphics.h"

#include "engine/core/Log.h"

namespace QNL {

int32_t Graphics::FreeUnusedResources() {
    QLOG(0) << "FreeUnusedResources:";
    struct Swept {
        uint32_t freed;
        size_t left;
        const char* word;
    };
    // Every kind is swept before the first count is written.
    Swept swept[] = {
        {meshes.freeUnused(), 0, " meshes freed ("},
        {textures.freeUnused(), 0, " textures freed ("},
        {materials.freeUnused(), 0, " materials freed ("},
        {dataBuffers.freeUnused(), 0, " data buffers freed ("},
        {pixelShaders.freeUnused(), 0, " pixel shaders freed ("},
        {vertexShaders.freeUnused(), 0, " vertex shaders freed ("},
        {geometryShaders.freeUnused(), 0, " geometry shaders freed ("},
        {hullShaders.freeUnused(), 0, " hull shaders freed ("},
        {domainShaders.freeUnused(), 0, " domain shaders freed ("},
        {computeShaders.freeUnused(), 0, " compute shaders freed ("},
        {hardwareQueries.freeUnused(), 0, " queries freed ("},
    };
    const size_t left[] = {meshes.count(),        textures.count(),        materials.count(),
                           dataBuffers.count(),   pixelShaders.count(),    vertexShaders.count(),
                           geometryShaders.count(), hullShaders.count(),   domainShaders.count(),
                           computeShaders.count(), hardwareQueries.count()};
    int32_t total = 0;
    for (size_t i = 0; i < sizeof(swept) / sizeof(swept[0]); ++i) {
        swept[i].left = left[i];
        total += static_cast<int32_t>(swept[i].freed);
        QLOG(0) << "\t" << swept[i].freed << swept[i].word << swept[i].left << " total)";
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
