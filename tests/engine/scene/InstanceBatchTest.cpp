// Instance batches: culling copies with twice the level-0 sphere, levels by squared
// distance, one buffer and one instanced draw per sub-mesh and level.
#include "SceneTestSupport.h"

#include "tests/engine/render/DeviceTestSupport.h"

#include <engine/scene/InstanceBatch.h>
#include <engine/scene/SceneBuffers.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using scenetest::TestPrefab;
using Batch = QNL::BasicInstanceBatch<TestPrefab>;

class InstanceBatchTest : public devicetest::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        dropDevice();
        makeDevice(false); // calls are listed, Map hands out scratch memory
        // Ready for the depth pass (the device's pass until set): a vertex shader suffices.
        material = QNL::RefPtr<QNL::Material>(new QNL::Material());
        material->m_passes[0].vertexShader = graphics().CreateVertexShader(devicetest::placedVs, "placed", "main", "vs_5_0");
        ASSERT_TRUE(material->m_passes[0].vertexShader);
        ASSERT_EQ(material->m_passes[0].vertexShader->enableSkining(false), S_OK);
        // Level 0 from 0 with two drawn sub-meshes (slot 2 is empty), level 1 from 50 with
        // one, level 2 from 100 without a mesh.
        scenetest::TestLevel& near = prefab.addLod(0.0f);
        near.lodMesh = mesh({0, 1, 2}, 1.0f);
        near.lodMaterials[0] = material;
        near.lodMaterials[1] = material;
        scenetest::TestLevel& middle = prefab.addLod(50.0f);
        middle.lodMesh = mesh({0}, 1.0f);
        middle.lodMaterials[0] = material;
        prefab.addLod(100.0f);
        camera.lookAt(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 1), D3DXVECTOR3(0, 1, 0));
        camera.setPerspective(90.0f, 1.0f, 0.5f);
        probe->calls.clear();
    }
    void TearDown() override {
        prefab = TestPrefab();
        material.reset();
        DeviceTest::TearDown();
    }

    // The same box mesh helper as the queue tests: one triangle per sub-mesh.
    QNL::RefPtr<scenetest::TestMesh> mesh(const std::vector<uint32_t>& ids, float radius) {
        QNL::RefPtr<scenetest::TestMesh> made(new scenetest::TestMesh());
        graphics().meshes.add(made.get());
        const float vertices[3][8] = {};
        std::vector<uint16_t> indices(3 * ids.size(), 0);
        made->setBuffers(graphics().CreateStaticVertexBuffer(vertices, 3, 32),
                         graphics().CreateStaticIndexBuffer(indices.data(), uint32_t(indices.size()), 2));
        for (size_t s = 0; s < ids.size(); ++s) {
            made->addSubMesh(uint32_t(3 * s), 3);
            const_cast<QNL::TriMesh::SubMesh&>(made->subMeshes()[s]).materialId = ids[s];
        }
        made->sphereRadius = radius;
        return made;
    }

    static QNL::InstanceRecord at(float x, float z, float scale = 1.0f) {
        return QNL::InstanceRecord(D3DXMATRIX(scale, 0, 0, 0, 0, scale, 0, 0, 0, 0, scale, 0, x, 0, z, 1),
                                   D3DXVECTOR3(x, 0, z), D3DXVECTOR4(1, 1, 1, 1));
    }

    std::vector<std::string> draws() const {
        std::vector<std::string> found;
        for (const std::string& call : probe->calls)
            if (call.rfind("DrawIndexedInstanced", 0) == 0)
                found.push_back(call);
        return found;
    }

    TestPrefab prefab;
    QNL::RefPtr<QNL::Material> material;
    QNL::Camera camera;
};

TEST_F(InstanceBatchTest, CopiesOfTwoLevelsGiveTwoGroupsWhateverTheirOrder) {
    Batch batch(&prefab);
    EXPECT_EQ(batch.layerMask, 0xFFFFFFFFu);
    // Level 1, level 0, level 1, no mesh (level 2), behind the camera, level 0.
    for (const auto& record : {at(0, 60), at(0, 10), at(3, 70), at(0, 150), at(0, -20), at(5, 20)})
        batch.instances.push_back(record);
    batch.cull(camera);
    ASSERT_EQ(batch.visible.size(), 4u);
    batch.flush(rd.get());
    // Two sub-meshes of level 0 with two copies, one of level 1 with two copies; the groups
    // come in the order of their levels' addresses.
    const std::vector<std::string> expected01 = {"DrawIndexedInstanced(3,2,0,0)", "DrawIndexedInstanced(3,2,3,0)",
                                                 "DrawIndexedInstanced(3,2,0,0)"};
    EXPECT_EQ(draws(), expected01);
    EXPECT_EQ(probe->count("Map("), 2u);
    // The buffers went back to the pool.
    EXPECT_EQ(QNL::instancedVB.usedCount(), 0u);
    // The last group's records are the level-1 copies, 48 bytes each, in any order.
    const float* scratch = reinterpret_cast<const float*>(probe->scratch().data());
    EXPECT_EQ(std::set<float>({scratch[2], scratch[14]}), (std::set<float>{60.0f, 70.0f}));
}

TEST_F(InstanceBatchTest, TheSphereIsTwiceTheLevel0RadiusWhateverTheCopysScale) {
    // Left of the 90-degree view at z = 10: the first centre lies 0.85 units outside the left
    // plane, the second 1.13.
    Batch batch(&prefab);
    prefab.lods[0].lodMesh->sphereRadius = 0.5f; // doubled: 1.0 reaches in
    batch.instances = {at(-11.2f, 10), at(-11.6f, 10, 8.0f)};
    batch.cull(camera);
    ASSERT_EQ(batch.visible.size(), 1u);
    EXPECT_EQ(batch.visible[0].instance, 0u);
    // The level distance is not divided by the scale: a scaled copy at 60 still takes level 1.
    batch.instances = {at(0, 60, 4.0f)};
    batch.cull(camera);
    ASSERT_EQ(batch.visible.size(), 1u);
    EXPECT_EQ(batch.visible[0].level, &prefab.lods[1]);
}

TEST_F(InstanceBatchTest, NothingVisibleTakesNoBufferAndAFailedMapOrAMaterialNotReadySkipsOnlyItsPart) {
    Batch batch(&prefab);
    batch.instances = {at(0, -20)};
    batch.cull(camera);
    batch.flush(rd.get());
    EXPECT_TRUE(probe->calls.empty());
    batch.instances = {at(0, 10), at(0, 60)};
    batch.cull(camera);
    probe->failMaps = 1;
    batch.flush(rd.get());
    EXPECT_EQ(draws(), std::vector<std::string>{"DrawIndexedInstanced(3,1,0,0)"});
    EXPECT_EQ(probe->count("Map("), 2u);
    EXPECT_EQ(QNL::instancedVB.usedCount(), 0u);
    // A sub-mesh whose material has no shaders for the pass draws nothing, not with the last
    // material's shaders; the other sub-mesh draws.
    prefab.lods[0].lodMaterials[1] = QNL::RefPtr<QNL::Material>(new QNL::Material());
    batch.instances = {at(0, 10)};
    batch.cull(camera);
    probe->calls.clear();
    batch.flush(rd.get());
    EXPECT_EQ(draws(), std::vector<std::string>{"DrawIndexedInstanced(3,1,0,0)"});
    EXPECT_FALSE(batch.hasAlphaClip());
    prefab.hasAlphaClip = true;
    EXPECT_TRUE(batch.hasAlphaClip());
}

} // namespace
