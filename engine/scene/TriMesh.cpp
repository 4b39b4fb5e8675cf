#include "engine/scene/TriMesh.h"

#include "engine/core/FS.h"
#include "engine/core/Guarded.h"
#include "engine/core/Log.h"
#include "engine/core/MathUtils.h"
#include "engine/core/WideToNarrow.h"
#include "engine/render/Graphics.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace QNL {

namespace {

constexpr uint32_t versionFirst = 512, versionExtras = 513, versionSkinned = 514;
constexpr uint32_t staticRecordSize = 36, skinnedRecordSize = 44;
constexpr uint32_t maxVertices = 65536;
constexpr size_t matrixBytes = 16 * sizeof(float);

std::string vectorText(const D3DXVECTOR3& v) {
    std::ostringstream text;
    text << "(" << v.x << ", " << v.y << ", " << v.z << ")";
    return text.str();
}

// +127 when the tangent frame is right-handed (dot(cross(T, N), B) > 0), else -127.
int8_t handedness(const int8_t* t, const int8_t* b, const int8_t* n) {
    const int cx = t[1] * n[2] - t[2] * n[1];
    const int cy = t[2] * n[0] - t[0] * n[2];
    const int cz = t[0] * n[1] - t[1] * n[0];
    return cx * b[0] + cy * b[1] + cz * b[2] > 0 ? 127 : -127;
}

// A model file that cannot be read: the reading ends there, and Load logs the line and fails.
class ModelRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

template <class... Pieces> [[noreturn]] void refuseModel(const Pieces&... pieces) {
    std::ostringstream line;
    (line << ... << pieces);
    throw ModelRefused(line.str());
}

} // namespace

// Reads the file front to back; a read past its end refuses the file with its name.
class TriMesh::Reader {
public:
    Reader(const FileData& file, const std::string& path) : file_(file), path_(path) {}

    const uint8_t* take(size_t bytes) {
        if (bytes > file_.size - position_)
            refuseModel("Model [", path_, "] is truncated: ", bytes, " bytes wanted at byte ", position_,
                        " of ", file_.size);
        const uint8_t* at = file_.data.get() + position_;
        position_ += bytes;
        return at;
    }
    template <class T> T read() {
        T value;
        std::memcpy(&value, take(sizeof(T)), sizeof(T));
        return value;
    }
    // False when the position lies past the end.
    bool seek(size_t position) {
        if (position > file_.size)
            return false;
        position_ = position;
        return true;
    }
    const std::string& path() const { return path_; }

private:
    const FileData& file_;
    const std::string& path_;
    size_t position_ = 0;
};

TriMesh::TriMesh() {
    boxMin = D3DXVECTOR3(FLT_MAX, FLT_MAX, FLT_MAX);
    boxMax = D3DXVECTOR3(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    boxHalfSize = (boxMax - boxMin) * 0.5f;
    boxCenter = boxMin + boxHalfSize;
    sphereCenter = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

TriMesh::~TriMesh() {
    QLOG(0) << "Releasing mesh [" << getNarrowName() << "]";
    invBindPoses_.clear();
    boneNames_.clear();
    subMeshes_.clear();
    invBindPoseBuffer.reset();
    indexBuffer.reset();
    vertexBuffer.reset();
}

bool TriMesh::Load(const std::wstring& fileName) {
    setName(fileName);
    const std::string path = wideToNarrow(fileName);
    try {
        return read(fileName, path);
    } catch (const ModelRefused& refused) {
        QLOG(3) << refused.what();
    }
    subMeshes_.clear();
    boneNames_.clear();
    invBindPoses_.clear();
    vertexFormat = staticVertexFormat;
    boxMin = D3DXVECTOR3(FLT_MAX, FLT_MAX, FLT_MAX);
    boxMax = D3DXVECTOR3(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    boxHalfSize = (boxMax - boxMin) * 0.5f;
    boxCenter = boxMin + boxHalfSize;
    sphereCenter = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    sphereRadius = 0.0f;
    return false;
}

bool TriMesh::read(const std::wstring& fileName, const std::string& path) {
    const FileData file = FS::readFile(fileName);
    if (file.size == 0)
        refuseModel("Model [", path, "] NOT FOUND!");
    Reader reader(file, path);
    reader.take(12);
    const uint16_t version = static_cast<uint16_t>(file.data[0] | (file.data[1] << 8));
    if (version < versionFirst || version > versionSkinned)
        return false;
    reader.take(4);
    reader.take(52);
    const uint32_t boneOffset = reader.read<uint32_t>();
    const uint32_t boneCount = reader.read<uint32_t>();
    reader.take(4);
    const uint32_t subMeshCount = reader.read<uint32_t>();
    if (version == versionSkinned)
        vertexFormat = skinnedVertexFormat;

    uint32_t totalVertices = 0, totalTriangles = 0;
    for (uint32_t position = 0; position < subMeshCount; ++position) {
        std::string refused;
        guardedStep(QNL_HERE, [&] {
            try {
                readSubMesh(reader, version, position, boneCount);
            } catch (const ModelRefused& e) {
                refused = e.what();
            }
        });
        if (!refused.empty())
            throw ModelRefused(refused);
        const SubMesh& sub = subMeshes_.back();
        totalVertices += sub.vertexCount;
        totalTriangles += sub.indexCount / 3;
        if (sub.indexCount >= maxVertices)
            refuseModel("Too many faces on submesh ", position);
    }
    updateSphere();
    QLOG(0) << "Model [" << path << "] has " << totalTriangles << " tris / " << totalVertices
            << " verts, aabb[" << vectorText(boxMin) << ", " << vectorText(boxMax) << "], bs["
            << vectorText(sphereCenter) << ", " << sphereRadius << "]";
    if (totalVertices >= maxVertices)
        refuseModel("Too many vertices");
    if (version == versionSkinned && boneCount > 0)
        readBones(reader, boneOffset, boneCount);
    return true;
}

void TriMesh::readSubMesh(Reader& reader, uint16_t version, uint32_t position, uint32_t boneCount) {
    SubMesh sub;
    sub.vertices.clear();
    sub.vertexSize = version == versionSkinned ? skinnedStride : staticStride;
    sub.materialId = reader.read<uint32_t>();
    sub.vertexCount = reader.read<uint16_t>();
    sub.indexCount = reader.read<uint32_t>();
    if (sub.vertexCount == 0)
        refuseModel("Zero vertex count on materialID=", sub.materialId);
    if (sub.indexCount == 0)
        refuseModel("Zero index count on materialID=", sub.materialId);
    if (sub.indexCount % 3 != 0)
        refuseModel("Incorrect index count (", sub.indexCount, ")on materialID=", sub.materialId);

    const uint32_t recordSize = version == versionSkinned ? skinnedRecordSize : staticRecordSize;
    const uint8_t* records = reader.take(size_t(recordSize) * sub.vertexCount);
    sub.vertices.resize(size_t(sub.vertexSize) * sub.vertexCount);
    for (uint32_t v = 0; v < sub.vertexCount; ++v) {
        const uint8_t* record = records + size_t(recordSize) * v;
        uint8_t* vertex = &sub.vertices[size_t(sub.vertexSize) * v];
        const auto* tangent = reinterpret_cast<const int8_t*>(record + 12);
        const auto* bitangent = reinterpret_cast<const int8_t*>(record + 16);
        const auto* normal = reinterpret_cast<const int8_t*>(record + 20);
        std::memcpy(vertex, record, 12);
        std::memcpy(vertex + colourOffset, record + 32, 4);
        std::memcpy(vertex + coordsOffset, record + 24, 8);
        std::memcpy(vertex + tangentOffset, tangent, 3);
        vertex[tangentOffset + 3] = static_cast<uint8_t>(handedness(tangent, bitangent, normal));
        std::memcpy(vertex + normalOffset, normal, 4);
        if (version == versionSkinned) {
            std::memcpy(vertex + bonesOffset, record + 36, 8);
            for (int k = 0; k < 4 && boneCount > 0; ++k)
                if (record[36 + k] >= boneCount)
                    refuseModel("Model [", reader.path(), "] refused: sub-mesh ", position, " vertex ", v,
                                " names bone ", int(record[36 + k]), " of ", boneCount);
        }
        D3DXVECTOR3 p;
        std::memcpy(&p, record, sizeof(p));
        boxMin = D3DXVECTOR3(std::min(boxMin.x, p.x), std::min(boxMin.y, p.y), std::min(boxMin.z, p.z));
        boxMax = D3DXVECTOR3(std::max(boxMax.x, p.x), std::max(boxMax.y, p.y), std::max(boxMax.z, p.z));
    }

    const uint8_t* indices = reader.take(size_t(2) * sub.indexCount);
    sub.indices.resize(sub.indexCount);
    std::memcpy(sub.indices.data(), indices, size_t(2) * sub.indexCount);
    for (uint32_t i = 0; i < sub.indexCount; ++i)
        if (sub.indices[i] >= sub.vertexCount)
            refuseModel("Model [", reader.path(), "] refused: sub-mesh ", position, " index ", i, " is ",
                        sub.indices[i], ", past its ", sub.vertexCount, " vertices");
    if (version == versionExtras)
        reader.take(size_t(4) * reader.read<uint16_t>());
    subMeshes_.push_back(std::move(sub));
}

void TriMesh::readBones(Reader& reader, uint32_t offset, uint32_t count) {
    if (!reader.seek(offset))
        refuseModel("seekp FAILED");
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t length = reader.read<uint32_t>();
        if (length == 0)
            refuseModel("Zero length string");
        const uint8_t* bytes = reader.take(length);
        boneNames_.emplace_back(reinterpret_cast<const char*>(bytes), length);
    }
    const uint8_t* matrices = reader.take(matrixBytes * count);
    invBindPoses_.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        std::memcpy(invBindPoses_[i].data(), matrices + matrixBytes * i, matrixBytes);
}

void TriMesh::updateSphere() {
    boxHalfSize = (boxMax - boxMin) * 0.5f;
    boxCenter = boxMin + boxHalfSize;
    sphereCenter = (boxMax + boxMin) * 0.5f;
    const D3DXVECTOR3 diagonal = boxMax - boxMin;
    sphereRadius =
        0.5f * std::sqrt(diagonal.x * diagonal.x + diagonal.y * diagonal.y + diagonal.z * diagonal.z);
}

void TriMesh::setBounds(const D3DXVECTOR3& min, const D3DXVECTOR3& max) {
    boxMin = min;
    boxMax = max;
    updateSphere();
}

bool TriMesh::remapBonesOrder(const std::vector<std::string>& skeletonNames) {
    const size_t count = boneNames_.size();
    // A mod's model for another skeleton is refused like any other damaged model.
    if (count != skeletonNames.size()) {
        QLOG(3) << "Can't remap bones " << count << "<=>" << skeletonNames.size();
        return false;
    }
    std::vector<size_t> mapping(count, 0);
    std::vector<bool> known(count, false);
    for (size_t j = 0; j < count; ++j) {
        const auto found = std::find(skeletonNames.begin(), skeletonNames.end(), boneNames_[j]);
        known[j] = found != skeletonNames.end();
        if (known[j])
            mapping[j] = static_cast<size_t>(found - skeletonNames.begin());
    }
    // A vertex names its bones in one byte each: a weighed bone that
    // the skeleton puts past joint 255 (a mod's rig of more joints) cannot be named, and the
    // mesh is refused as it stands.
    for (const SubMesh& sub : subMeshes_) {
        if (sub.vertexSize != skinnedStride)
            continue;
        for (uint32_t v = 0; v < sub.vertexCount; ++v) {
            const uint8_t* bones = &sub.vertices[size_t(sub.vertexSize) * v + bonesOffset];
            const uint8_t* weights = &sub.vertices[size_t(sub.vertexSize) * v + weightsOffset];
            for (int k = 0; k < 4; ++k)
                if (bones[k] < count && weights[k] != 0 && mapping[bones[k]] > UINT8_MAX) {
                    QLOG(3) << "Can't remap bones: bone [" << boneNames_[bones[k]] << "] is joint "
                            << mapping[bones[k]] << " of the skeleton, past the 256 a vertex can name";
                    return false;
                }
        }
    }
    // A skeleton slot that no mesh bone maps to keeps the identity.
    std::array<float, 16> identity{};
    identity[0] = identity[5] = identity[10] = identity[15] = 1.0f;
    std::vector<std::array<float, 16>> poses(count, identity);
    std::vector<std::string> names(count);
    for (size_t j = 0; j < count; ++j) {
        if (!known[j])
            continue;
        poses[mapping[j]] = invBindPoses_[j];
        names[mapping[j]] = boneNames_[j];
    }
    invBindPoses_ = std::move(poses);
    boneNames_ = std::move(names);
    for (SubMesh& sub : subMeshes_) {
        if (sub.vertexSize != skinnedStride)
            continue;
        for (uint32_t v = 0; v < sub.vertexCount; ++v) {
            uint8_t* bones = &sub.vertices[size_t(sub.vertexSize) * v + bonesOffset];
            for (int k = 0; k < 4; ++k)
                bones[k] = bones[k] < count ? static_cast<uint8_t>(mapping[bones[k]]) : bones[k];
        }
    }
    return true;
}

void TriMesh::getBufferSizes(uint32_t& totalVertices, uint32_t& stride, uint32_t& totalIndices) const {
    totalVertices = 0;
    totalIndices = 0;
    stride = subMeshes_.empty() ? 0 : subMeshes_.front().vertexSize;
    for (const SubMesh& sub : subMeshes_) {
        totalVertices += sub.vertexCount;
        totalIndices += sub.indexCount;
    }
}

void TriMesh::fillBuffers(uint8_t* vertices, uint16_t* indices) {
    guardedStep(QNL_HERE, [&] {
        uint32_t baseVertex = 0;
        uint32_t firstIndex = 0;
        for (SubMesh& sub : subMeshes_) {
            sub.baseVertex = baseVertex;
            sub.firstIndex = firstIndex;
            std::copy(sub.vertices.begin(), sub.vertices.end(), vertices);
            vertices += sub.vertices.size();
            for (uint16_t index : sub.indices)
                *indices++ = static_cast<uint16_t>(index + baseVertex);
            firstIndex += sub.indexCount;
            baseVertex += sub.vertexCount;
        }
    });
}

void TriMesh::setBuffers(const RefPtr<DataBuffer>& vertices, const RefPtr<DataBuffer>& indices) {
    vertexBuffer = vertices;
    indexBuffer = indices;
}

bool TriMesh::createInvBindPoses() {
    if (invBindPoses_.empty())
        return false;
    guardedStep(QNL_HERE, [&] {
        D3D11_BUFFER_DESC description{};
        description.ByteWidth = static_cast<UINT>(invBindPoses_.size() * matrixBytes);
        description.Usage = D3D11_USAGE_DEFAULT;
        description.BindFlags = D3D11_BIND_SHADER_RESOURCE;
        description.StructureByteStride = 16;
        invBindPoseBuffer = Graphics::getInstance()->CreateDataBuffer(description, invBindPoses_.data());
        if (!invBindPoseBuffer)
            QLOG_STOP << "invBindPose buffer of [" << getNarrowName() << "] FAILED";
        invBindPoseBuffer->createView(DXGI_FORMAT_R32G32B32A32_FLOAT);
        invBindPoseBuffer->setDebugName("invBindPose[" + getNarrowName() + "]");
    });
    return true;
}

void TriMesh::addSubMesh(uint32_t firstIndex, uint32_t indexCount) {
    SubMesh sub;
    sub.firstIndex = firstIndex;
    sub.indexCount = indexCount;
    subMeshes_.push_back(sub);
}

bool TriMesh::intersectSegment(const D3DXVECTOR3& start, const D3DXVECTOR3& end, D3DXVECTOR3& hit) const {
    const D3DXVECTOR3 direction = end - start;
    float best = direction.x * direction.x + direction.y * direction.y + direction.z * direction.z;
    bool found = false;
    D3DXVECTOR3 kept;
    for (const SubMesh& sub : subMeshes_) {
        auto corner = [&](uint16_t index) {
            D3DXVECTOR3 p;
            std::memcpy(&p, &sub.vertices[size_t(sub.vertexSize) * index], sizeof(p));
            return p;
        };
        for (size_t k = 0; k + 2 < sub.indices.size(); k += 3) {
            D3DXVECTOR3 p;
            if (!intersectRayTriangle(corner(sub.indices[k]), corner(sub.indices[k + 1]),
                                      corner(sub.indices[k + 2]), start, direction, p))
                continue;
            const D3DXVECTOR3 d = p - start;
            const float distance = d.x * d.x + d.y * d.y + d.z * d.z;
            if (distance < best) {
                best = distance;
                kept = p;
                found = true;
            }
        }
    }
    if (found)
        hit = kept;
    return found;
}

} // namespace QNL
