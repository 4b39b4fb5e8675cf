// Scene doubles laid out as the scene's blocks and prefabs are (the members the culling and
// the batches read), over real meshes, shaders, textures and materials of a fresh Graphics.
#pragma once

#include "tests/engine/render/RenderTestSupport.h"
#include "tests/support/SceneDoubles.h"

#include <engine/material/Material.h>
#include <engine/render/Graphics.h>
#include <engine/scene/InstanceRecord.h>
#include <engine/scene/TriMesh.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace scenetest {

// Real GPU resources for the items: a fresh Graphics per test.
class SceneResourceTest : public rendertest::RenderTest {
protected:
    // A mesh of subMeshes sub-meshes of three indices each over one triangle; material ids
    // from materialIds (0 .. 23).
    QNL::RefPtr<TestMesh> mesh(const std::vector<uint32_t>& materialIds, float sphereRadius = 1.0f) {
        QNL::RefPtr<TestMesh> made(new TestMesh());
        graphics().meshes.add(made.get());
        const float vertices[3][8] = {{-1, -1, 0.5f, 0, 0, 0, 0, 0}, {0, 1, 0.5f, 0, 0, 0, 0, 0}, {1, -1, 0.5f, 0, 0, 0, 0, 0}};
        std::vector<uint16_t> indices;
        for (size_t s = 0; s < materialIds.size(); ++s)
            indices.insert(indices.end(), {0, 1, 2});
        made->setBuffers(graphics().CreateStaticVertexBuffer(vertices, 3, 32),
                         graphics().CreateStaticIndexBuffer(indices.data(), uint32_t(indices.size()), 2));
        for (size_t s = 0; s < materialIds.size(); ++s) {
            made->addSubMesh(uint32_t(3 * s), 3);
            const_cast<QNL::TriMesh::SubMesh&>(made->subMeshes()[s]).materialId = materialIds[s];
        }
        made->sphereRadius = sphereRadius;
        return made;
    }

    QNL::RefPtr<QNL::Texture> texture() {
        const uint32_t texel = 0xFFFFFFFFu;
        D3D11_TEXTURE2D_DESC desc{1, 1, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT,
                                  D3D11_BIND_SHADER_RESOURCE, 0, 0};
        D3D11_SUBRESOURCE_DATA data{&texel, 4, 4};
        return graphics().CreateTexture(desc, &data);
    }
};

} // namespace scenetest
