// A triangle mesh: its static vertex and index buffers and its sub-meshes, each a range of
// the index buffer. (Stand-in: the buffers, their setter and the sub-mesh list; loading
// comes with the scene subsystem.)
#pragma once

#include "engine/render/DataBuffer.h"
#include "engine/render/Resource.h"

#include <cstdint>
#include <vector>

namespace QNL {

class TriMesh : public Resource {
public:
    struct SubMesh {
        // The first index in the mesh's index buffer and the number of indices.
        uint32_t firstIndex = 0;
        uint32_t indexCount = 0;
    };

    // Copy-assigns the vertex-buffer handle, then the index-buffer handle.
    void setBuffers(const RefPtr<DataBuffer>& vertexBuffer, const RefPtr<DataBuffer>& indexBuffer);

    const RefPtr<DataBuffer>& getVertexBuffer() const { return vertexBuffer_; }
    const RefPtr<DataBuffer>& getIndexBuffer() const { return indexBuffer_; }

    const std::vector<SubMesh>& subMeshes() const { return subMeshes_; }
    void addSubMesh(uint32_t firstIndex, uint32_t indexCount) { subMeshes_.push_back({firstIndex, indexCount}); }

private:
    std::vector<SubMesh> subMeshes_;
    RefPtr<DataBuffer> vertexBuffer_;
    RefPtr<DataBuffer> indexBuffer_;
};

} // namespace QNL
