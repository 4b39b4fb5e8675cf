#include "engine/scene/RenderQueue.h"

#include "engine/core/Log.h"
#include "engine/material/Material.h"

#include <algorithm>
#include <cstring>

namespace QNL {

void RenderItem::setMaterial(const Material& material, uint32_t pass) {
    if (pass >= uint32_t(MaterialSheme::passCount))
        return;
    const PassShaderSet& shaders = material.m_passes[pass];
    alphaClip = shaders.pixelShader && shaders.pixelShader->alphaClip ? 1 : 0;
    const RasterState* raster = material.m_sheme ? material.m_sheme->m_rasterState.get() : nullptr;
    rasterState = raster ? uint16_t(raster->resourceId()) : 0;
    vertexShader = shaders.vertexShader ? uint16_t(shaders.vertexShader->resourceId()) : 0;
    geometryShader = shaders.geometryShader ? uint16_t(shaders.geometryShader->resourceId()) : 0;
    pixelShader = shaders.pixelShader ? uint16_t(shaders.pixelShader->resourceId()) : 0;
    for (uint32_t slot = 0; slot < 8; ++slot) {
        if (!(shaders.textureMask & (1u << slot)))
            continue;
        const RefPtr<Texture> texture = material.getTexture(slot);
        textures[slot] = texture ? uint16_t(texture->resourceId()) : 0;
    }
}

RenderQueue::RenderQueue() : items_(new RenderItem[capacity]) {}

uint32_t RenderQueue::reserveOne() {
    const uint32_t index = count.fetch_add(1);
    if (index >= capacity)
        QLOG_STOP << "Too many meshes to render (idx=" << index << ")";
    return index;
}

void RenderQueue::fillItem(RenderItem& item, const TriMesh& mesh, size_t s, const Material& material, uint32_t pass,
                           const InstanceRecord& instance) {
    std::memset(static_cast<void*>(&item), 0, RenderItem::keyAreaSize);
    item.instance = instance;
    const TriMesh::SubMesh& sub = mesh.subMeshes()[s];
    item.indexBuffer = mesh.getIndexBuffer() ? uint16_t(mesh.getIndexBuffer()->resourceId()) : 0;
    item.vertexBuffer = mesh.getVertexBuffer() ? uint16_t(mesh.getVertexBuffer()->resourceId()) : 0;
    item.firstIndex = sub.firstIndex;
    item.indexCount = uint16_t(sub.indexCount);
    item.setMaterial(material, pass);
}

void RenderQueue::addRange(const RenderItem* first, const RenderItem* last) {
    const uint32_t n = static_cast<uint32_t>(last - first);
    if (n == 0)
        return;
    std::lock_guard<std::mutex> lock(mutex);
    const uint32_t old = count.fetch_add(n);
    if (uint64_t(old) + n > capacity)
        QLOG_STOP << "Too many meshes to render (" << (old + n) << ")";
    std::memcpy(static_cast<void*>(items_.get() + old), first, size_t(n) * sizeof(RenderItem));
}

void sortRenderItems(RenderItem* first, RenderItem* last) { std::sort(first, last, RenderItem::keyLess); }

void mergeRenderItems(const RenderItem* first, const RenderItem* middle, const RenderItem* last, RenderItem* out) {
    std::merge(first, middle, middle, last, out, RenderItem::keyLess);
}

} // namespace QNL
