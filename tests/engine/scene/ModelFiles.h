// Model files written by the scene tests: sub-meshes of given positions and indices, in
// versions 512 to 514, with bones for version 514.
#pragma once

#include <engine/core/RefPtr.h>
#include <engine/scene/TriMesh.h>

#include <plat/d3dx.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace scenetest {

struct SubSpec {
    uint32_t material = 0;
    std::vector<D3DXVECTOR3> positions;
    std::vector<uint16_t> indices;
    // Version 513: extra 4-byte entries after the indices.
    uint16_t extras = 0;
};

// A triangle of three corners.
inline SubSpec triangle(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c,
                        uint32_t material = 0) {
    return {material, {a, b, c}, {0, 1, 2}};
}

template <class T> void append(std::string& to, const T& value) {
    to.append(reinterpret_cast<const char*>(&value), sizeof(value));
}

// Every vertex has tangent +x, bitangent +y (bitangentY), normal +z; in version 514 its bone
// indices are (v % bones, 1, 2, 0) cut to boneIndexLimit and its weights (255, 0, 0, 0).
inline std::string modelFile(uint16_t version, const std::vector<SubSpec>& subs,
                             const std::vector<std::string>& bones = {}, int8_t bitangentY = 127) {
    std::string file(84, '\0');
    std::memcpy(&file[0], &version, 2);
    const uint32_t count = static_cast<uint32_t>(subs.size());
    std::memcpy(&file[80], &count, 4);
    for (const SubSpec& sub : subs) {
        append(file, sub.material);
        append(file, static_cast<uint16_t>(sub.positions.size()));
        append(file, static_cast<uint32_t>(sub.indices.size()));
        for (size_t v = 0; v < sub.positions.size(); ++v) {
            std::string record(version == 514 ? 44 : 36, '\0');
            std::memcpy(&record[0], &sub.positions[v], 12);
            record[12] = 127;
            record[17] = static_cast<char>(bitangentY);
            record[22] = 127;
            record[32] = static_cast<char>(0x40 + v);
            if (version == 514) {
                const size_t boneCount = bones.empty() ? 1 : bones.size();
                record[36] = static_cast<char>(v % boneCount);
                record[37] = static_cast<char>(1 % boneCount);
                record[38] = static_cast<char>(2 % boneCount);
                record[40] = static_cast<char>(255);
            }
            file += record;
        }
        for (uint16_t index : sub.indices)
            append(file, index);
        if (version == 513) {
            append(file, sub.extras);
            file.append(size_t(4) * sub.extras, '\x7F');
        }
    }
    if (version == 514 && !bones.empty()) {
        const uint32_t offset = static_cast<uint32_t>(file.size());
        const uint32_t boneCount = static_cast<uint32_t>(bones.size());
        std::memcpy(&file[68], &offset, 4);
        std::memcpy(&file[72], &boneCount, 4);
        for (const std::string& bone : bones) {
            append(file, static_cast<uint32_t>(bone.size()));
            file += bone;
        }
        for (size_t b = 0; b < bones.size(); ++b) {
            float pose[16] = {static_cast<float>(b)};
            file.append(reinterpret_cast<const char*>(pose), sizeof(pose));
        }
    }
    return file;
}

// A mesh made in code whose box runs from min to max.
inline QNL::RefPtr<QNL::TriMesh> boxMesh(const D3DXVECTOR3& min, const D3DXVECTOR3& max) {
    QNL::RefPtr<QNL::TriMesh> mesh(new QNL::TriMesh());
    mesh->setBounds(min, max);
    return mesh;
}

} // namespace scenetest
