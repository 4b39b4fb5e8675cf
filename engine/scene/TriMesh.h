// A triangle mesh read from a model file: its sub-meshes (vertices and 16-bit indices), the
// bones of a skinned model, and the static vertex and index buffers they are packed into.
// (Stand-in: the loading steps that Graphics::LoadTriMesh runs; bounds and the GPU copy of
// the inverse bind poses come with the scene subsystem.)
//
// Model file, little endian: a u16 version (512, 513 or 514) at 0, the bone block offset
// and the bone count (u32, version 514) at 68 and 72, the sub-mesh count (u32) at 80; from
// 84 the sub-meshes, each a u32 material id, a u16 vertex count, a u32 index count, the
// vertex records (36 bytes, 44 with bone indices and weights in version 514), the u16
// indices, and in version 513 a u16 count n and n skipped 4-byte entries. The bone block
// holds each name (u32 length, bytes), then one 4x4 float inverse bind pose per bone.
#pragma once

#include "engine/render/DataBuffer.h"
#include "engine/render/Resource.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace QNL {

class TriMesh : public Resource {
public:
    struct SubMesh {
        uint32_t materialId = 0;
        // The first index in the mesh's index buffer and the vertices of earlier sub-meshes
        // (set by fillBuffers).
        uint32_t firstIndex = 0;
        uint32_t indexCount = 0;
        uint32_t baseVertex = 0;
        uint32_t vertexCount = 0;
        // vertexCount vertices of vertexSize bytes: position, colour, two half-float
        // coordinate pairs, tangent with handedness, normal (32 bytes), then bone indices
        // and weights (40 bytes) for version 514.
        uint32_t vertexSize = 0;
        std::vector<uint8_t> vertices;
        std::vector<uint16_t> indices;
    };

    // Reads the model file and names the mesh after it. Throws std::runtime_error for a
    // missing file, an unknown version or a file shorter than its records.
    void Load(const std::wstring& fileName);
    // Reorders the bones into the skeleton's joint order and rewrites every vertex's bone
    // indices; a bone the skeleton lacks throws.
    void remapBonesOrder(const std::vector<std::string>& jointNames);
    // Total vertices and indices over all sub-meshes, and the first sub-mesh's vertex size.
    void getBuffersSize(uint32_t& vertexCount, uint32_t& vertexSize, uint32_t& indexCount) const;
    // Writes every sub-mesh into arrays sized by getBuffersSize and records the sub-meshes'
    // offsets; indices are rebased onto the whole vertex buffer, since sub-meshes are drawn
    // with base vertex 0.
    void fillBuffers(uint8_t* vertices, uint16_t* indices);
    // The inverse bind poses in bone order, ready once the bones were remapped.
    void createInvBindPoses();
    // Replaces the vertex-buffer handle, then the index-buffer handle.
    void setBuffers(const RefPtr<DataBuffer>& vertexBuffer, const RefPtr<DataBuffer>& indexBuffer);

    const RefPtr<DataBuffer>& getVertexBuffer() const { return vertexBuffer_; }
    const RefPtr<DataBuffer>& getIndexBuffer() const { return indexBuffer_; }
    const std::vector<SubMesh>& subMeshes() const { return subMeshes_; }
    const std::vector<std::string>& boneNames() const { return boneNames_; }
    const std::vector<std::array<float, 16>>& invBindPoses() const { return invBindPoses_; }
    bool hasInvBindPoses() const { return invBindPosesReady_; }

    // A sub-mesh that is only a range of the index buffer (meshes built in code).
    void addSubMesh(uint32_t firstIndex, uint32_t indexCount) {
        SubMesh sub;
        sub.firstIndex = firstIndex;
        sub.indexCount = indexCount;
        subMeshes_.push_back(sub);
    }

private:
    RefPtr<DataBuffer> vertexBuffer_;
    RefPtr<DataBuffer> indexBuffer_;
    std::vector<SubMesh> subMeshes_;
    std::vector<std::string> boneNames_;
    std::vector<std::array<float, 16>> invBindPoses_;
    bool invBindPosesReady_ = false;
};

} // namespace QNL
