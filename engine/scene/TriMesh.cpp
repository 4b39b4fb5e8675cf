#include "engine/scene/TriMesh.h"

#include "engine/core/FS.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace QNL {

namespace {

constexpr size_t modelHeaderSize = 84;
constexpr uint32_t staticVertexSize = 32;
constexpr uint32_t skinnedVertexSize = 40;

// Reads the model file front to back; running past its end throws.
class ModelReader {
public:
    ModelReader(const FileData& file, const std::string& name) : file_(file), name_(name) {}

    template <class T> T read() {
        T value;
        std::memcpy(&value, take(sizeof(T)), sizeof(T));
        return value;
    }
    const uint8_t* take(size_t bytes) {
        if (bytes > file_.size - position_)
            throw std::runtime_error("model file [" + name_ + "] is truncated");
        const uint8_t* at = file_.data.get() + position_;
        position_ += bytes;
        return at;
    }
    void seek(size_t position) {
        if (position > file_.size)
            throw std::runtime_error("model file [" + name_ + "] is truncated");
        position_ = position;
    }

private:
    const FileData& file_;
    const std::string& name_;
    size_t position_ = 0;
};

// One file vertex record in the mesh's layout: position, colour, the two coordinate
// pairs, the tangent with its handedness in the fourth byte, the normal, then bones.
void convertVertex(const uint8_t* record, bool skinned, uint8_t* vertex) {
    const auto* tangent = reinterpret_cast<const int8_t*>(record + 12);
    const auto* bitangent = reinterpret_cast<const int8_t*>(record + 16);
    const auto* normal = reinterpret_cast<const int8_t*>(record + 20);
    const int cross[3] = {normal[1] * tangent[2] - normal[2] * tangent[1],
                          normal[2] * tangent[0] - normal[0] * tangent[2],
                          normal[0] * tangent[1] - normal[1] * tangent[0]};
    const int handedness = cross[0] * bitangent[0] + cross[1] * bitangent[1] + cross[2] * bitangent[2];
    std::memcpy(vertex, record, 12);
    std::memcpy(vertex + 12, record + 32, 4);
    std::memcpy(vertex + 16, record + 24, 8);
    std::memcpy(vertex + 24, tangent, 3);
    vertex[27] = static_cast<uint8_t>(static_cast<int8_t>(handedness < 0 ? -127 : 127));
    std::memcpy(vertex + 28, normal, 4);
    if (skinned)
        std::memcpy(vertex + 32, record + 36, 8);
}

} // namespace

void TriMesh::Load(const std::wstring& fileName) {
    setName(fileName);
    const std::string name = getNarrowName();
    const FileData file = FS::readFile(fileName);
    if (file.size == 0)
        throw std::runtime_error("model file [" + name + "] is missing");
    ModelReader reader(file, name);
    const uint16_t version = reader.read<uint16_t>();
    if (version < 512 || version > 514)
        throw std::runtime_error("model file [" + name + "] has version " + std::to_string(version));
    const bool skinned = version == 514;
    reader.seek(68);
    const uint32_t boneOffset = reader.read<uint32_t>();
    const uint32_t boneCount = reader.read<uint32_t>();
    reader.seek(80);
    const uint32_t subMeshCount = reader.read<uint32_t>();
    reader.seek(modelHeaderSize);

    std::vector<SubMesh> subMeshes;
    for (uint32_t i = 0; i < subMeshCount; ++i) {
        SubMesh sub;
        sub.materialId = reader.read<uint32_t>();
        sub.vertexCount = reader.read<uint16_t>();
        sub.indexCount = reader.read<uint32_t>();
        sub.vertexSize = skinned ? skinnedVertexSize : staticVertexSize;
        const size_t recordSize = skinned ? 44 : 36;
        const uint8_t* records = reader.take(recordSize * sub.vertexCount);
        sub.vertices.resize(size_t(sub.vertexSize) * sub.vertexCount);
        for (uint32_t v = 0; v < sub.vertexCount; ++v)
            convertVertex(records + recordSize * v, skinned, &sub.vertices[size_t(sub.vertexSize) * v]);
        const uint8_t* indices = reader.take(size_t(2) * sub.indexCount);
        sub.indices.assign(sub.indexCount, 0);
        if (sub.indexCount > 0)
            std::memcpy(sub.indices.data(), indices, size_t(2) * sub.indexCount);
        for (uint16_t index : sub.indices)
            if (index >= sub.vertexCount)
                throw std::runtime_error("model file [" + name + "] indexes past its vertices");
        if (version == 513)
            reader.take(size_t(4) * reader.read<uint16_t>());
        subMeshes.push_back(std::move(sub));
    }

    std::vector<std::string> boneNames;
    std::vector<std::array<float, 16>> invBindPoses;
    if (skinned && boneCount > 0) {
        reader.seek(boneOffset);
        for (uint32_t i = 0; i < boneCount; ++i) {
            const uint32_t length = reader.read<uint32_t>();
            const uint8_t* bytes = reader.take(length);
            boneNames.emplace_back(reinterpret_cast<const char*>(bytes), length);
        }
        for (uint32_t i = 0; i < boneCount; ++i)
            invBindPoses.push_back(reader.read<std::array<float, 16>>());
    }
    subMeshes_ = std::move(subMeshes);
    boneNames_ = std::move(boneNames);
    invBindPoses_ = std::move(invBindPoses);
}

void TriMesh::remapBonesOrder(const std::vector<std::string>& jointNames) {
    std::vector<uint8_t> toJoint(boneNames_.size());
    std::vector<std::string> names(jointNames.size());
    std::vector<std::array<float, 16>> poses(jointNames.size(), std::array<float, 16>{});
    for (size_t bone = 0; bone < boneNames_.size(); ++bone) {
        size_t joint = 0;
        while (joint < jointNames.size() && jointNames[joint] != boneNames_[bone])
            ++joint;
        if (joint == jointNames.size() || joint > 255)
            throw std::runtime_error("bone [" + boneNames_[bone] + "] is not in the skeleton");
        toJoint[bone] = static_cast<uint8_t>(joint);
        names[joint] = boneNames_[bone];
        poses[joint] = invBindPoses_[bone];
    }
    for (SubMesh& sub : subMeshes_) {
        if (sub.vertexSize != skinnedVertexSize)
            continue;
        for (uint32_t v = 0; v < sub.vertexCount; ++v) {
            uint8_t* bones = &sub.vertices[size_t(sub.vertexSize) * v + 32];
            for (int k = 0; k < 4; ++k)
                if (bones[k] < toJoint.size())
                    bones[k] = toJoint[bones[k]];
        }
    }
    boneNames_ = std::move(names);
    invBindPoses_ = std::move(poses);
}

void TriMesh::getBuffersSize(uint32_t& vertexCount, uint32_t& vertexSize, uint32_t& indexCount) const {
    vertexCount = 0;
    indexCount = 0;
    vertexSize = subMeshes_.empty() ? 0 : subMeshes_.front().vertexSize;
    for (const SubMesh& sub : subMeshes_) {
        vertexCount += sub.vertexCount;
        indexCount += sub.indexCount;
    }
}

void TriMesh::fillBuffers(uint8_t* vertices, uint16_t* indices) {
    uint32_t baseVertex = 0;
    uint32_t firstIndex = 0;
    for (SubMesh& sub : subMeshes_) {
        sub.baseVertex = baseVertex;
        sub.firstIndex = firstIndex;
        std::copy(sub.vertices.begin(), sub.vertices.end(), vertices);
        vertices += sub.vertices.size();
        for (uint16_t index : sub.indices)
            *indices++ = static_cast<uint16_t>(index + baseVertex);
        baseVertex += sub.vertexCount;
        firstIndex += sub.indexCount;
    }
}

void TriMesh::createInvBindPoses() {
    invBindPosesReady_ = true;
}

void TriMesh::setBuffers(const RefPtr<DataBuffer>& vertexBuffer, const RefPtr<DataBuffer>& indexBuffer) {
    vertexBuffer_ = vertexBuffer;
    indexBuffer_ = indexBuffer;
}

} // namespace QNL
