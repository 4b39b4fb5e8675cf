#include "RenderTestSupport.h"

#include <engine/material/Material.h>
#include <engine/material/MaterialSheme.h>
#include <engine/scene/TriMesh.h>

#include <plat/d3d11.h>

namespace {

using rendertest::logHas;

class SweepTest : public rendertest::RenderTest {
protected:
    QNL::RefPtr<QNL::Texture> makeTexture() {
        const D3D11_TEXTURE2D_DESC desc{4, 4, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT,
                                        D3D11_BIND_SHADER_RESOURCE, 0, 0};
        return graphics().CreateTexture(desc, nullptr);
    }
};

TEST_F(SweepTest, HeldResourcesSurviveAndDroppedOnesGoOnTheNextSweep) {
    QNL::Graphics& g = graphics();
    QNL::RefPtr<QNL::DataBuffer> held = g.CreateConstantBuffer(16);
    g.CreateConstantBuffer(16);
    g.CreateQuery(D3D11_QUERY_EVENT);
    ASSERT_TRUE(QNL::openLogFile());
    EXPECT_EQ(g.FreeUnusedResources(), 2);
    EXPECT_TRUE(logHas("FreeUnusedResources:"));
    EXPECT_TRUE(logHas("\t1 data buffers freed (1 total)"));
    EXPECT_TRUE(logHas("\t1 queries freed (0 total)"));
    EXPECT_TRUE(logHas("\t0 meshes freed (0 total)"));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(g.FreeUnusedResources(), 0);
    EXPECT_EQ(held->refCount(), 2);
    held.reset();
    EXPECT_EQ(g.FreeUnusedResources(), 1);
    EXPECT_EQ(QNL::DataBuffer::liveCount(), 0);
}

TEST_F(SweepTest, AMeshGoesWithItsBuffersInOneSweep) {
    QNL::Graphics& g = graphics();
    const uint16_t indices[3] = {0, 1, 2};
    const float vertices[12] = {};
    {
        QNL::RefPtr<QNL::TriMesh> mesh = g.meshes.add(new QNL::TriMesh);
        mesh->setBuffers(g.CreateStaticVertexBuffer(vertices, 3, 16), g.CreateStaticIndexBuffer(indices, 3, 2));
        ASSERT_TRUE(mesh->getVertexBuffer());
        EXPECT_EQ(mesh->getVertexBuffer()->refCount(), 2);
    }
    ASSERT_TRUE(QNL::openLogFile());
    EXPECT_EQ(g.FreeUnusedResources(), 3);
    EXPECT_TRUE(logHas("\t1 meshes freed (0 total)"));
    EXPECT_TRUE(logHas("\t2 data buffers freed (0 total)"));
    EXPECT_EQ(QNL::DataBuffer::liveCount(), 0);
}

TEST_F(SweepTest, ATextureHeldOnlyByAnUnusedMaterialNeedsTwoSweeps) {
    QNL::Graphics& g = graphics();
    {
        QNL::RefPtr<QNL::Material> material = g.materials.add(new QNL::Material());
        material->setName(L"stone");
        material->m_textures[0] = makeTexture();
    }
    EXPECT_EQ(g.FreeUnusedResources(), 1);
    EXPECT_EQ(g.textures.count(), 1u);
    EXPECT_EQ(g.FreeUnusedResources(), 1);
    EXPECT_EQ(g.textures.count(), 0u);
    EXPECT_EQ(QNL::Texture::liveCount(), 0);
}

TEST_F(SweepTest, StatesAndMaterialSchemesAreNeverSwept) {
    QNL::Graphics& g = graphics();
    D3D11_BLEND_DESC blend;
    std::memset(&blend, 0, sizeof(blend));
    g.CreateBlendState(blend);
    g.materialShemes.add(new QNL::MaterialSheme("default"));
    D3D11_SAMPLER_DESC description = g.samplerPointWrap->getDescription();
    description.MaxAnisotropy = 3;
    g.CreateSamplerState(description);
    g.FreeUnusedResources();
    EXPECT_EQ(g.blendStates.count(), 1u);
    EXPECT_EQ(g.materialShemes.count(), 1u);
    EXPECT_EQ(g.samplerStates.count(), 7u);
}

TEST_F(SweepTest, StatisticsCountEveryKindButQueriesAndSchemes) {
    QNL::Graphics& g = graphics();
    QNL::RefPtr<QNL::Texture> texture = makeTexture();
    QNL::RefPtr<QNL::HardwareQuery> query = g.CreateQuery(D3D11_QUERY_EVENT);
    ASSERT_TRUE(QNL::openLogFile());
    g.PrintStatistics();
    const std::vector<std::string> expected = {
        "Engine objects total:", "\t0 blend states",   "\t0 depth stencil states", "\t6 sampler states",
        "\t0 raster states",     "\t0 meshes",         "\t1 textures",             "\t0 materials",
        "\t0 data buffers",      "\t0 pixel shaders",  "\t0 vertex shaders",       "\t0 geometry shaders",
        "\t0 hull shaders",      "\t0 domain shaders", "\t0 compute shaders"};
    EXPECT_EQ(testsupport::logMessages(), expected);
}

} // namespace
