// A triangle mesh read from a model file: its sub-meshes (each drawn with one material, with
// its own vertices and 16-bit indices), its box and bounding sphere, and for skinned models
// its bones with their inverse bind poses. Graphics::LoadTriMesh loads it, packs it into one
// static vertex and one static index buffer and shares it by reference count. Built whole by
// the loading thread, then only read; no lock of its own.
//
// Model file, little endian. Header of 84 bytes: a u16 version (512, 513 or 514) at 0, the
// bone block offset and the bone count (u32, version 514) at 68 and 72, the sub-mesh count
// (u32) at 80. From 84 the sub-meshes, each a u32 material id, a u16 vertex count, a u32
// index count, the vertex records (36 bytes, 44 with bone indices and weights in version
// 514), the u16 indices, and in version 513 a u16 count n and n skipped 4-byte entries. The
// bone block holds each name (u32 length, bytes), then one 4x4 float inverse bind pose per
// bone. A file that is missing, cut short or whose numbers do not fit together is refused
// with a line naming it (models come from mods too); nothing is read past its end.
#pragma once

#include "engine/render/DataBuffer.h"
#include "engine/render/Resource.h"

#include <plat/d3dx.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace QNL {

class TriMesh : public Resource {
public:
    // The component bits of a vertex mask: position, colour, two coordinate pairs, tangent,
    // normal, bone indices and weights; 63 is the static layout, 447 the skinned one.
    static constexpr uint32_t staticVertexFormat = 63;
    static constexpr uint32_t skinnedVertexFormat = 447;
    // Byte offsets of the components in the mesh vertex and its strides.
    static constexpr uint32_t colourOffset = 12, coordsOffset = 16, tangentOffset = 24, normalOffset = 28,
                              bonesOffset = 32, weightsOffset = 36;
    static constexpr uint32_t staticStride = 32, skinnedStride = 40;

    struct SubMesh {
        uint32_t materialId = 0;
        // The first index in the mesh's index buffer and the vertices of earlier sub-meshes
        // (set by fillBuffers).
        uint32_t firstIndex = 0;
        uint32_t indexCount = 0;
        uint32_t baseVertex = 0;
        uint32_t vertexCount = 0;
        // vertexCount vertices of vertexSize bytes in the mesh's vertex format.
        uint32_t vertexSize = staticStride;
        std::vector<uint8_t> vertices;
        std::vector<uint16_t> indices;
    };

    TriMesh();
    ~TriMesh() override;

    // Reads the model file and names the mesh after it; false (after the first 12 bytes)
    // for an unknown version, and for a missing or damaged file after a level-3 line naming
    // it, the mesh then left empty.
    bool Load(const std::wstring& fileName);
    // Reorders the bones into the skeleton's order and rewrites every vertex's bone indices;
    // a skeleton of another bone count is logged and refused (false), the mesh unchanged.
    bool remapBonesOrder(const std::vector<std::string>& skeletonNames);
    // Total vertices and indices over all sub-meshes, and the first sub-mesh's stride.
    void getBufferSizes(uint32_t& totalVertices, uint32_t& stride, uint32_t& totalIndices) const;
    // Writes every sub-mesh into arrays sized by getBufferSizes and records the sub-meshes'
    // offsets; indices are rebased onto the whole vertex buffer (drawn with base vertex 0).
    void fillBuffers(uint8_t* vertices, uint16_t* indices);
    // Takes a reference to both buffers, releasing the previous ones.
    void setBuffers(const RefPtr<DataBuffer>& vertexBuffer, const RefPtr<DataBuffer>& indexBuffer);
    // The GPU copy of the inverse bind poses; false (and no buffer) for a mesh without bones.
    bool createInvBindPoses();
    // The nearest point, in model space, where the segment crosses a triangle facing it.
    bool intersectSegment(const D3DXVECTOR3& start, const D3DXVECTOR3& end, D3DXVECTOR3& hit) const;

    const RefPtr<DataBuffer>& getVertexBuffer() const { return vertexBuffer; }
    const RefPtr<DataBuffer>& getIndexBuffer() const { return indexBuffer; }
    const RefPtr<DataBuffer>& getInvBindPoseBuffer() const { return invBindPoseBuffer; }
    const std::vector<SubMesh>& subMeshes() const { return subMeshes_; }
    const std::vector<std::string>& boneNames() const { return boneNames_; }
    const std::vector<std::array<float, 16>>& invBindPoses() const { return invBindPoses_; }

    // A sub-mesh that is only a range of the index buffer (meshes built in code).
    void addSubMesh(uint32_t firstIndex, uint32_t indexCount);
    // Sets the box and the sphere of a mesh built in code from its corners.
    void setBounds(const D3DXVECTOR3& min, const D3DXVECTOR3& max);

    D3DXVECTOR3 boxMin;
    D3DXVECTOR3 boxMax;
    D3DXVECTOR3 boxHalfSize;
    D3DXVECTOR3 boxCenter;
    D3DXVECTOR3 sphereCenter;
    float sphereRadius = 0.0f;
    uint32_t vertexFormat = staticVertexFormat;

private:
    class Reader;

    // Load's reading; a damaged file throws out of it.
    bool read(const std::wstring& fileName, const std::string& path);
    void readSubMesh(Reader& reader, uint16_t version, uint32_t position, uint32_t boneCount);
    void readBones(Reader& reader, uint32_t offset, uint32_t count);
    void updateSphere();

    RefPtr<DataBuffer> vertexBuffer;
    RefPtr<DataBuffer> indexBuffer;
    RefPtr<DataBuffer> invBindPoseBuffer;
    std::vector<SubMesh> subMeshes_;
    std::vector<std::string> boneNames_;
    std::vector<std::array<float, 16>> invBindPoses_;
};

} // namespace QNL
