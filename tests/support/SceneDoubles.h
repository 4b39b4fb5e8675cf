// Scene doubles laid out as the scene's blocks and prefabs are (the members the culling and
// the batches read), and a box model whose instances draw in their own colour: for the scene
// tests and benchmarks. No test framework.
#pragma once

#include <engine/material/Material.h>
#include <engine/render/Graphics.h>
#include <engine/scene/InstanceRecord.h>
#include <engine/scene/SceneCulling.h>
#include <engine/scene/TriMesh.h>

#include <plat/d3dx.h>

#include <array>
#include <cstdint>
#include <vector>

namespace scenetest {

// A mesh with the bounds the batches read.
struct TestMesh : QNL::TriMesh {
    float sphereRadius = 1.0f;
    D3DXVECTOR3 sphereCenter{0.0f, 0.0f, 0.0f};
};

struct TestLevel {
    QNL::RefPtr<TestMesh> lodMesh;
    std::array<QNL::RefPtr<QNL::Material>, 24> lodMaterials;
    float lodDistance = 0.0f;
    float lodDistanceSq = 0.0f;
};

inline float lodDistanceScale = 1.0f;

// Levels sorted by distance; selectLod as the prefabs choose.
struct TestPrefab {
    bool hasAlphaClip = false;
    uint32_t lodCount = 0;
    TestLevel lods[8];

    TestLevel& addLod(float distance) {
        TestLevel& level = lods[lodCount++];
        level.lodDistance = distance;
        level.lodDistanceSq = distance * distance;
        return level;
    }
    uint32_t selectLod(float viewDistanceSq) const {
        if (lodCount == 1)
            return 0;
        for (uint32_t i = 1; i < lodCount; ++i)
            if (viewDistanceSq < lods[i].lodDistanceSq * lodDistanceScale)
                return i - 1;
        return lodCount - 1;
    }
};

// A block of brushes as parallel arrays.
struct TestBlock {
    uint32_t count = 0;
    uint32_t masks[256] = {};
    D3DXVECTOR4 spheres[256] = {};
    D3DXMATRIX worlds[256];
    float scales[256] = {};
    TestPrefab* prefabs[256] = {};
    QNL::InstanceRecord instances[256];

    // A brush at (x, y, z) scaled by scale; its sphere is the level-0 mesh's, scaled.
    uint32_t add(TestPrefab* prefab, float x, float y, float z, float scale = 1.0f) {
        const uint32_t s = count++;
        masks[s] = 0xFFFFFFFFu;
        worlds[s] = D3DXMATRIX(scale, 0, 0, 0, 0, scale, 0, 0, 0, 0, scale, 0, x, y, z, 1);
        scales[s] = scale;
        prefabs[s] = prefab;
        const float radius = prefab && prefab->lods[0].lodMesh ? prefab->lods[0].lodMesh->sphereRadius : 0.0f;
        spheres[s] = D3DXVECTOR4(x, y, z, radius * scale);
        instances[s] = QNL::InstanceRecord(worlds[s], D3DXVECTOR3(x, y, z), D3DXVECTOR4(1, 1, 1, 1));
        return s;
    }
    // The culling of a scene block, over these arrays.
    void testVisibility(const QNL::Camera& camera, uint8_t* flags) const {
        QNL::testBlockVisibility(*this, camera, flags);
    }
    void cull(const QNL::Camera& camera, QNL::RenderQueueBatch& batch, uint8_t* flags) const {
        QNL::cullBlock(*this, camera, batch, flags);
    }
};

struct TestScene {
    TestBlock* blocks[1024] = {};
};

// The GPU side of a box model drawn in the instances' own colour (their parameters): the
// vertex shader places the mesh by the instance rows and translation and projects it with
// the camera's view-projection (camera constants rows 0 to 3).
const char* const brushVs = R"(
cbuffer Camera : register(b0) { float4 rows[40]; };
struct In {
    float4 pos : POSITION;
    float4 place : TEXCOORD1;
    float4 params : TEXCOORD2;
    float4 row0 : TEXCOORD3;
    float4 row1 : TEXCOORD4;
    float4 row2 : TEXCOORD5;
};
struct Out { float4 pos : SV_Position; float4 colour : COLOR0; };
Out main(In i) {
    Out o;
    float3 world = i.pos.x * i.row0.xyz + i.pos.y * i.row1.xyz + i.pos.z * i.row2.xyz + i.place.xyz;
    float4x4 viewProjection = float4x4(rows[0], rows[1], rows[2], rows[3]);
    o.pos = mul(float4(world, 1.0), viewProjection);
    o.colour = i.params;
    return o;
})";
const char* const brushPs =
    "float4 main(float4 pos : SV_Position, float4 colour : COLOR0) : SV_Target { return colour; }";

// A unit box (-0.5 .. 0.5) of one sub-mesh of material id 0, with its static buffers.
inline QNL::RefPtr<TestMesh> makeBoxMesh(QNL::Graphics& graphics, float sphereRadius = 0.87f) {
    QNL::RefPtr<TestMesh> box(new TestMesh());
    graphics.meshes.add(box.get());
    float vertices[8][8] = {};
    for (int v = 0; v < 8; ++v) {
        vertices[v][0] = (v & 1) ? 0.5f : -0.5f;
        vertices[v][1] = (v & 2) ? 0.5f : -0.5f;
        vertices[v][2] = (v & 4) ? 0.5f : -0.5f;
    }
    const uint16_t indices[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                  2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    box->setBuffers(graphics.CreateStaticVertexBuffer(vertices, 8, 32),
                    graphics.CreateStaticIndexBuffer(indices, 36, 2));
    box->addSubMesh(0, 36);
    box->sphereRadius = sphereRadius;
    return box;
}

// A material whose pass 1 draws with the brush shaders (null when they do not compile).
inline QNL::RefPtr<QNL::Material> makeBrushMaterial(QNL::Graphics& graphics) {
    QNL::RefPtr<QNL::VertexShader> vs = graphics.CreateVertexShader(brushVs, "brush vs", "main", "vs_5_0");
    QNL::RefPtr<QNL::PixelShader> ps = graphics.CreatePixelShader(brushPs, "brush ps", "main", "ps_5_0");
    if (!vs || !ps || vs->enableSkining(false) != S_OK)
        return QNL::RefPtr<QNL::Material>();
    QNL::RefPtr<QNL::Material> material(new QNL::Material());
    material->m_passes[1].vertexShader = vs;
    material->m_passes[1].pixelShader = ps;
    return material;
}

} // namespace scenetest
