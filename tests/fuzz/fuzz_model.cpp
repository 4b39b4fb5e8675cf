// A model file as the mesh reader loads it, the file's bytes served by the file layer, then
// packed into the buffers' arrays, remapped to a skeleton of its own bones reversed and tested
// against segments. A damaged model is refused (Load answers false, the mesh left empty); the
// mesh's remaining stops end the input (FuzzStop.h).
#include "tests/fuzz/FuzzReadFile.h"
#include "engine/scene/TriMesh.h"
#include "tests/fuzz/FuzzStop.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 22))
        return 0;
    fuzzfile::serve(data, size);
    QNL::RefPtr<QNL::TriMesh> mesh(new QNL::TriMesh());
    FuzzStop::run([&] {
        if (!mesh->Load(L"models/fuzz.mdl")) {
            if (!mesh->subMeshes().empty() || !mesh->boneNames().empty() || !mesh->invBindPoses().empty())
                std::abort();
            return;
        }
        std::vector<std::string> skeleton(mesh->boneNames().rbegin(), mesh->boneNames().rend());
        if (!skeleton.empty())
            mesh->remapBonesOrder(skeleton);
        uint32_t vertices = 0, stride = 0, indices = 0;
        mesh->getBufferSizes(vertices, stride, indices);
        std::vector<uint8_t> vertexBytes(size_t(vertices) * stride);
        std::vector<uint16_t> indexList(indices);
        mesh->fillBuffers(vertexBytes.data(), indexList.data());
        D3DXVECTOR3 hit;
        mesh->intersectSegment(D3DXVECTOR3(0, 100, 0), D3DXVECTOR3(0, -100, 0), hit);
        mesh->intersectSegment(mesh->boxMin, mesh->boxMax, hit);
    });
    return 0;
}
