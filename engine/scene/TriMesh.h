// A triangle mesh: its static vertex and index buffers. (Stand-in: the buffers and their
// setter; loading comes with the scene subsystem.)
#pragma once

#include "engine/render/DataBuffer.h"
#include "engine/render/Resource.h"

namespace QNL {

class TriMesh : public Resource {
public:
    // Copy-assigns the vertex-buffer handle, then the index-buffer handle.
    void setBuffers(const RefPtr<DataBuffer>& vertexBuffer, const RefPtr<DataBuffer>& indexBuffer);

    const RefPtr<DataBuffer>& getVertexBuffer() const { return vertexBuffer_; }
    const RefPtr<DataBuffer>& getIndexBuffer() const { return indexBuffer_; }

private:
    RefPtr<DataBuffer> vertexBuffer_;
    RefPtr<DataBuffer> indexBuffer_;
};

} // namespace QNL
