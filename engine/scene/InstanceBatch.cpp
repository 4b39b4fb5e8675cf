#include "engine/scene/InstanceBatch.h"

#include "engine/material/Material.h"
#include "engine/render/RenderDevice.h"
#include "engine/scene/SceneBuffers.h"

#include <cstring>

namespace QNL {

bool fillInstanceBuffer(RenderDevice* device, const InstanceRecord* const* records, uint32_t count,
                        RefPtr<DataBuffer>& buffer) {
    buffer = instancedVB.allocate(count, sizeof(InstanceRecord));
    if (!buffer)
        return false;
    D3D11_MAPPED_SUBRESOURCE mapped{};
    if (FAILED(device->Map(buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped)))
        return false;
    auto* out = static_cast<uint8_t*>(mapped.pData);
    for (uint32_t k = 0; k < count; ++k)
        std::memcpy(out + size_t(k) * sizeof(InstanceRecord), records[k], sizeof(InstanceRecord));
    device->Unmap(buffer, 0);
    return true;
}

void releaseInstanceBuffer(RefPtr<DataBuffer>& buffer) { instancedVB.release(buffer); }

void drawInstancedSlots(RenderDevice* device, const TriMesh& mesh, const Material* const* materials, uint32_t count,
                        const RefPtr<DataBuffer>& buffer) {
    if (!materials)
        return;
    device->bindVertexBuffer(1, buffer);
    auto* drawn = const_cast<TriMesh*>(&mesh);
    for (uint32_t s = 0; s < static_cast<uint32_t>(mesh.subMeshes().size()); ++s) {
        const uint32_t id = mesh.subMeshes()[s].materialId;
        if (id >= 24 || !materials[id])
            continue;
        // A material not ready for this pass draws nothing rather than the last one's shaders.
        if (device->setMaterial(const_cast<Material*>(materials[id])))
            device->drawSubmeshInstanced(drawn, s, count);
    }
}

} // namespace QNL
