#include "engine/scene/TriMesh.h"

namespace QNL {

void TriMesh::setBuffers(const RefPtr<DataBuffer>& vertexBuffer, const RefPtr<DataBuffer>& indexBuffer) {
    vertexBuffer_ = vertexBuffer;
    indexBuffer_ = indexBuffer;
}

} // namespace QNL
