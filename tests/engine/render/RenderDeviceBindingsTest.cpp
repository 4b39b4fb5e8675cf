// The render device's bindings: which binds reach the context and which the caches skip,
// the slot limits, the texture lists, buffers, fixed-function states and samplers.
#include "DeviceTestSupport.h"

#include <engine/material/Material.h>

#include <csignal>
#include <functional>

namespace {

using devicetest::DeviceTest;
using rendertest::logHas;

const char* const bindingsTestPs = "float4 main(float4 p : SV_Position) : SV_Target { return float4(1, 0, 0, 1); }";
const char* const bindingsTestCs = R"(
RWTexture2D<uint> result : register(u0);
[numthreads(1, 1, 1)] void main(uint3 id : SV_DispatchThreadID) { result[id.xy] = 7u; })";

class RenderDeviceBindingsTest : public DeviceTest {
protected:
    QNL::RefPtr<QNL::DataBuffer> constants() { return graphics().CreateConstantBuffer(16); }
};

TEST_F(RenderDeviceBindingsTest, AShaderIsPassedOnOnlyWhenItDiffersFromTheStagesCachedOne) {
    QNL::RefPtr<QNL::PixelShader> ps = graphics().CreatePixelShader(bindingsTestPs, "red", "main", "ps_5_0");
    QNL::RefPtr<QNL::ComputeShader> cs = graphics().CreateComputeShader(bindingsTestCs, "seven", "main", "cs_5_0");
    ASSERT_TRUE(ps && cs);
    const struct {
        const char* call;
        std::function<bool(bool)> bind; // true: the shader, false: none
    } stages[] = {
        {"PSSetShader", [&](bool on) { return rd->setPixelShader(on ? ps : QNL::RefPtr<QNL::PixelShader>()); }},
        {"CSSetShader", [&](bool on) { return rd->setComputeShader(on ? cs : QNL::RefPtr<QNL::ComputeShader>()); }},
    };
    for (const auto& stage : stages) {
        probe->calls.clear();
        EXPECT_TRUE(stage.bind(true)) << stage.call;
        EXPECT_TRUE(stage.bind(true)) << stage.call;
        EXPECT_FALSE(stage.bind(false)) << stage.call; // unbinds the stage
        EXPECT_TRUE(stage.bind(false)) << stage.call;  // nothing to do
        const std::string call = stage.call;
        EXPECT_EQ(probe->calls, (std::vector<std::string>{call + "(1)", call + "(0)"}));
    }
}

TEST_F(RenderDeviceBindingsTest, AVertexShaderBringsItsInputLayoutAndNoShaderNoLayout) {
    QNL::RefPtr<QNL::VertexShader> vs = graphics().CreateVertexShader(devicetest::placedVs, "moved", "main", "vs_5_0");
    ASSERT_TRUE(vs);
    ASSERT_EQ(vs->enableSkining(false), S_OK);
    ASSERT_NE(vs->getInputLayout(), nullptr);
    EXPECT_TRUE(rd->setVertexShader(vs));
    ID3D11InputLayout* bound = nullptr;
    graphics().immediateContext->IAGetInputLayout(&bound);
    EXPECT_EQ(bound, vs->getInputLayout());
    if (bound)
        bound->Release();
    EXPECT_FALSE(rd->setVertexShader(QNL::RefPtr<QNL::VertexShader>()));
    EXPECT_EQ(probe->calls,
              (std::vector<std::string>{"VSSetShader(1)", "IASetInputLayout(1)", "VSSetShader(0)", "IASetInputLayout(0)"}));
}

TEST_F(RenderDeviceBindingsTest, SlotsAtTheirLimitAreLoggedAndBindNothingWhileTheSlotBelowIsPassedOn) {
    QNL::RefPtr<QNL::DataBuffer> buffer = constants();
    QNL::RefPtr<QNL::Texture> uavTexture = texture(4, 4, D3D11_BIND_UNORDERED_ACCESS, nullptr, DXGI_FORMAT_R32_UINT);
    QNL::RefPtr<QNL::Texture> sampled = texture(4, 4, D3D11_BIND_SHADER_RESOURCE);
    using Bind = std::function<void(uint32_t)>;
    const struct {
        const char* name;
        uint32_t limit;
        const char* call;
        Bind bind;
    } cases[] = {
        {"VSBindConstants", 15, "VSSetConstantBuffers", [&](uint32_t s) { rd->VSBindConstants(s, buffer); }},
        {"PSBindConstants", 15, "PSSetConstantBuffers", [&](uint32_t s) { rd->PSBindConstants(s, buffer); }},
        {"GSBindConstants", 15, "GSSetConstantBuffers", [&](uint32_t s) { rd->GSBindConstants(s, buffer); }},
        {"DSBindConstants", 15, "DSSetConstantBuffers", [&](uint32_t s) { rd->DSBindConstants(s, buffer); }},
        {"HSBindConstants", 15, "HSSetConstantBuffers", [&](uint32_t s) { rd->HSBindConstants(s, buffer); }},
        {"CSBindConstants", 15, "CSSetConstantBuffers", [&](uint32_t s) { rd->CSBindConstants(s, buffer); }},
        {"BindVSTexture", 128, "VSSetShaderResources", [&](uint32_t s) { rd->BindVSTexture(s, sampled); }},
        {"BindGSTexture", 128, "GSSetShaderResources", [&](uint32_t s) { rd->BindGSTexture(s, sampled); }},
        {"BindCSTexture", 128, "CSSetShaderResources", [&](uint32_t s) { rd->BindCSTexture(s, sampled); }},
        {"BindCSUAV", 8, "CSSetUnorderedAccessViews", [&](uint32_t s) { rd->BindCSUAV(s, uavTexture); }},
        {"UnbindCSUAV", 8, "CSSetUnorderedAccessViews", [&](uint32_t s) { rd->UnbindCSUAV(s); }},
    };
    for (const auto& c : cases) {
        probe->calls.clear();
        c.bind(c.limit);
        EXPECT_TRUE(probe->calls.empty()) << c.name;
        const std::string line =
            std::string(c.name) + "(" + std::to_string(c.limit) + ") FAILED (max slot=" + std::to_string(c.limit) + ")";
        EXPECT_TRUE(logHas(line)) << line;
        c.bind(c.limit - 1);
        EXPECT_EQ(probe->calls, (std::vector<std::string>{std::string(c.call) + "(" + std::to_string(c.limit - 1) + ",1)"}))
            << c.name;
    }
}

TEST_F(RenderDeviceBindingsTest, NullConstantBuffersEmptyTheSlotsOfTheStagesThatAllowThem) {
    ID3D11DeviceContext* context = graphics().immediateContext;
    QNL::RefPtr<QNL::DataBuffer> buffer = constants();
    rd->GSBindConstants(3, buffer);
    rd->CSBindConstants(3, buffer);
    rd->GSBindConstants(3, QNL::RefPtr<QNL::DataBuffer>());
    rd->CSBindConstants(3, QNL::RefPtr<QNL::DataBuffer>());
    ID3D11Buffer* gs = nullptr;
    ID3D11Buffer* cs = nullptr;
    context->GSGetConstantBuffers(3, 1, &gs);
    context->CSGetConstantBuffers(3, 1, &cs);
    EXPECT_EQ(gs, nullptr);
    EXPECT_EQ(cs, nullptr);
}

TEST_F(RenderDeviceBindingsTest, CachedTextureSlotsSkipTheSameTextureAndIgnoreTheNoSlotValue) {
    QNL::RefPtr<QNL::Texture> a = texture(2, 2, D3D11_BIND_SHADER_RESOURCE);
    rd->bindPSTexture(0xFFFFFFFFu, a);
    EXPECT_TRUE(probe->calls.empty());
    rd->bindPSTexture(2, a);
    rd->bindPSTexture(2, a);
    rd->BindVSTexture(5, a);
    rd->BindVSTexture(5, a);
    // Slots beyond the cached sixteen are always passed on.
    rd->bindPSTexture(20, a);
    rd->bindPSTexture(20, a);
    EXPECT_EQ(probe->calls,
              (std::vector<std::string>{"PSSetShaderResources(2,1)", "VSSetShaderResources(5,1)",
                                        "PSSetShaderResources(20,1)", "PSSetShaderResources(20,1)"}));
}

TEST_F(RenderDeviceBindingsTest, ABufferViewInAVertexSlotLeavesTheSlotsCachedTexture) {
    QNL::RefPtr<QNL::Texture> t = texture(2, 2, D3D11_BIND_SHADER_RESOURCE);
    D3D11_BUFFER_DESC desc{64, D3D11_USAGE_DEFAULT, D3D11_BIND_SHADER_RESOURCE, 0, D3D11_RESOURCE_MISC_BUFFER_STRUCTURED,
                           16};
    QNL::RefPtr<QNL::DataBuffer> structured = graphics().CreateDataBuffer(desc, nullptr);
    ASSERT_TRUE(structured);
    ASSERT_EQ(structured->createView(DXGI_FORMAT_UNKNOWN), S_OK);
    rd->BindVSTexture(4, t);
    rd->BindVSTexture(4, structured);
    rd->BindVSTexture(4, t); // the cache still names t: skipped although the buffer is bound
    EXPECT_EQ(probe->count("VSSetShaderResources(4,1)"), 2u);
    ID3D11ShaderResourceView* bound = nullptr;
    graphics().immediateContext->VSGetShaderResources(4, 1, &bound);
    EXPECT_EQ(bound, structured->getShaderView());
    if (bound)
        bound->Release();
}

TEST_F(RenderDeviceBindingsTest, ATextureListBindsTheChangedRangeInOneCallAndANullEntryInItEmptiesItsSlot) {
    QNL::RefPtr<QNL::Texture> a = texture(2, 2, D3D11_BIND_SHADER_RESOURCE);
    QNL::RefPtr<QNL::Texture> b = texture(2, 2, D3D11_BIND_SHADER_RESOURCE);
    const QNL::RefPtr<QNL::Texture> list[8] = {a, QNL::RefPtr<QNL::Texture>(), b};
    EXPECT_TRUE(rd->bindPSTextures(list));
    EXPECT_FALSE(rd->bindPSTextures(list));
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"PSSetShaderResources(0,3)"}));
    ID3D11ShaderResourceView* bound[3] = {};
    graphics().immediateContext->PSGetShaderResources(0, 3, bound);
    EXPECT_EQ(bound[0], a->getShaderView());
    EXPECT_EQ(bound[1], nullptr);
    EXPECT_EQ(bound[2], b->getShaderView());
    for (ID3D11ShaderResourceView* view : bound)
        if (view)
            view->Release();

    // Only slot 2 changes; slot 1's null entry does not widen the range below it.
    const QNL::RefPtr<QNL::Texture> swapped[8] = {a, QNL::RefPtr<QNL::Texture>(), a};
    probe->calls.clear();
    EXPECT_TRUE(rd->bindPSTextures(swapped));
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"PSSetShaderResources(2,1)"}));

    // Slot 1 holds c; a list changing slots 0 and 2 with a null entry between empties slot 1,
    // so binding c there again reaches the context.
    QNL::RefPtr<QNL::Texture> c = texture(2, 2, D3D11_BIND_SHADER_RESOURCE);
    rd->bindPSTexture(1, c);
    const QNL::RefPtr<QNL::Texture> around[8] = {b, QNL::RefPtr<QNL::Texture>(), b};
    EXPECT_TRUE(rd->bindPSTextures(around));
    probe->calls.clear();
    rd->bindPSTexture(1, c);
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"PSSetShaderResources(1,1)"}));
    graphics().immediateContext->PSGetShaderResources(1, 1, bound);
    EXPECT_EQ(bound[0], c->getShaderView());
    if (bound[0])
        bound[0]->Release();
}

// A file texture bound while its loader thread decodes it has no view yet: the slot gets an
// empty view, and the next bind of that texture, once loaded, must reach the context.
TEST_F(RenderDeviceBindingsTest, ATextureBoundBeforeItsViewExistsIsBoundAgainOnceLoaded) {
    testsupport::writeFile("textures/late.dds", rendertest::makeDds(4, 4, 1, "DXT1"));
    const struct {
        const char* what;
        std::function<void(const QNL::RefPtr<QNL::Texture>&)> bind;
        std::function<ID3D11ShaderResourceView*()> bound;
    } cases[] = {
        {"bindPSTexture", [&](const QNL::RefPtr<QNL::Texture>& t) { rd->bindPSTexture(2, t); },
         [&] {
             ID3D11ShaderResourceView* view = nullptr;
             graphics().immediateContext->PSGetShaderResources(2, 1, &view);
             return view;
         }},
        {"BindVSTexture", [&](const QNL::RefPtr<QNL::Texture>& t) { rd->BindVSTexture(5, t); },
         [&] {
             ID3D11ShaderResourceView* view = nullptr;
             graphics().immediateContext->VSGetShaderResources(5, 1, &view);
             return view;
         }},
        {"bindPSTextures",
         [&](const QNL::RefPtr<QNL::Texture>& t) {
             const QNL::RefPtr<QNL::Texture> list[8] = {QNL::RefPtr<QNL::Texture>(), t};
             rd->bindPSTextures(list);
         },
         [&] {
             ID3D11ShaderResourceView* view = nullptr;
             graphics().immediateContext->PSGetShaderResources(1, 1, &view);
             return view;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QNL::RefPtr<QNL::Texture> late(new QNL::Texture(L"textures/late.dds"));
        // The state of the decode: released, no view yet.
        late->releaseDeviceObjects();
        c.bind(late);
        EXPECT_EQ(c.bound(), nullptr);
        ASSERT_TRUE(late->loadFromFile());
        ASSERT_NE(late->getShaderView(), nullptr);
        probe->calls.clear();
        c.bind(late);
        EXPECT_EQ(probe->calls.size(), 1u);
        ID3D11ShaderResourceView* view = c.bound();
        EXPECT_EQ(view, late->getShaderView());
        if (view)
            view->Release();
        // Now that it is bound with its view, the cache skips it again.
        probe->calls.clear();
        c.bind(late);
        EXPECT_TRUE(probe->calls.empty());
        rd->unbindTextures();
    }
}

TEST_F(RenderDeviceBindingsTest, UnbindTexturesEmptiesOnlyCachedSlotsAndIsSilentOnAFreshDevice) {
    rd->unbindTextures();
    EXPECT_TRUE(probe->calls.empty());
    QNL::RefPtr<QNL::Texture> a = texture(2, 2, D3D11_BIND_SHADER_RESOURCE);
    rd->bindPSTexture(3, a);
    rd->BindVSTexture(9, a);
    probe->calls.clear();
    rd->unbindTextures();
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"PSSetShaderResources(3,1)", "VSSetShaderResources(9,1)"}));
    probe->calls.clear();
    rd->bindPSTexture(3, a); // the cache was emptied: bound again
    EXPECT_EQ(probe->calls.size(), 1u);
}

TEST_F(RenderDeviceBindingsTest, VertexAndIndexBuffersAreCachedAndNullAlwaysReachesTheContext) {
    const uint16_t indices[3] = {0, 1, 2};
    const uint32_t wide[3] = {0, 1, 2};
    const uint8_t vertices[3 * 32] = {};
    QNL::RefPtr<QNL::DataBuffer> vb = graphics().CreateStaticVertexBuffer(vertices, 3, 32);
    QNL::RefPtr<QNL::DataBuffer> ib16 = graphics().CreateStaticIndexBuffer(indices, 3, 2);
    QNL::RefPtr<QNL::DataBuffer> ib32 = graphics().CreateStaticIndexBuffer(wide, 3, 4);
    const QNL::RefPtr<QNL::DataBuffer> none;
    rd->bindVertexBuffer(6, none); // never bound: still passed on
    rd->bindVertexBuffer(0, vb);
    rd->bindVertexBuffer(0, vb);
    rd->bindVertexBuffer(1, vb); // another slot
    rd->bindIndexBuffer(ib16);
    rd->bindIndexBuffer(ib16);
    rd->bindIndexBuffer(ib32);
    rd->bindIndexBuffer(none);
    rd->bindIndexBuffer(none);
    const std::string r16 = std::to_string(DXGI_FORMAT_R16_UINT), r32 = std::to_string(DXGI_FORMAT_R32_UINT);
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"IASetVertexBuffers(6,1,0,0)", "IASetVertexBuffers(0,1,1,32)",
                                                      "IASetVertexBuffers(1,1,1,32)", "IASetIndexBuffer(1," + r16 + ")",
                                                      "IASetIndexBuffer(1," + r32 + ")", "IASetIndexBuffer(0," + r32 + ")",
                                                      "IASetIndexBuffer(0," + r32 + ")"}));
}

TEST_F(RenderDeviceBindingsTest, AnIndexBufferOfAnotherStrideStopsTheProgram) {
    const uint8_t bytes[8] = {};
    QNL::RefPtr<QNL::DataBuffer> odd = graphics().CreateStaticIndexBuffer(bytes, 8, 1);
    ASSERT_TRUE(odd);
    EXPECT_EXIT(
        {
            QNL::openLogFile();
            rd->bindIndexBuffer(odd);
        },
        ::testing::KilledBySignal(SIGABRT), "");
    EXPECT_TRUE(logHas("incorrect index bufer stride. Bind FAILED!"));
}

TEST_F(RenderDeviceBindingsTest, TheRasterStateIsCachedWhileBlendAndDepthStatesAlwaysReachTheContext) {
    QNL::RefPtr<QNL::RasterState> raster = rasterState(D3D11_CULL_NONE);
    QNL::RefPtr<QNL::BlendState> blend = blendState();
    QNL::RefPtr<QNL::DepthStencilState> depth = depthState();
    for (int i = 0; i < 2; ++i) {
        rd->setRasterState(raster);
        rd->setBlendState(blend);
        rd->setDepthStencilState(depth, 5);
        rd->setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    }
    const std::string blendCall = "OMSetBlendState(1," + std::to_string(0xFFFFFFFFu) + ")";
    const std::string topology = "IASetPrimitiveTopology(" + std::to_string(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST) + ")";
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"RSSetState(1)", blendCall, "OMSetDepthStencilState(1,5)", topology,
                                                      blendCall, "OMSetDepthStencilState(1,5)", topology}));
    FLOAT factor[4] = {};
    UINT mask = 0;
    ID3D11BlendState* bound = nullptr;
    graphics().immediateContext->OMGetBlendState(&bound, factor, &mask);
    EXPECT_EQ(bound, blend->get());
    EXPECT_EQ(factor[0] + factor[1] + factor[2] + factor[3], 4.0f);
    if (bound)
        bound->Release();
}

TEST_F(RenderDeviceBindingsTest, UnbindAllEmptiesEveryStageAndForgetsTheCaches) {
    QNL::RefPtr<QNL::PixelShader> ps = graphics().CreatePixelShader(bindingsTestPs, "red", "main", "ps_5_0");
    QNL::RefPtr<QNL::RasterState> raster = rasterState(D3D11_CULL_BACK);
    QNL::RefPtr<QNL::Texture> t = texture(2, 2, D3D11_BIND_SHADER_RESOURCE);
    rd->setPixelShader(ps);
    rd->setRasterState(raster);
    rd->bindPSTexture(0, t);
    rd->setDefaultSamplers();
    rd->VSBindConstants(13, constants());
    probe->calls.clear();
    rd->unbindAll();
    for (const char* stage : {"PS", "VS", "GS", "HS", "DS", "CS"}) {
        EXPECT_EQ(probe->count(std::string(stage) + "SetShader(0)"), 1u) << stage;
        EXPECT_EQ(probe->count(std::string(stage) + "SetShaderResources(0,16)"), 1u) << stage;
        EXPECT_EQ(probe->count(std::string(stage) + "SetConstantBuffers(0,14)"), 1u) << stage;
    }
    EXPECT_EQ(probe->count("PSSetSamplers(0,16)"), 1u);
    EXPECT_EQ(probe->count("IASetInputLayout(0)"), 1u);
    ID3D11Buffer* constantsBound = nullptr;
    graphics().immediateContext->VSGetConstantBuffers(13, 1, &constantsBound);
    EXPECT_EQ(constantsBound, nullptr);

    probe->calls.clear();
    rd->setPixelShader(ps);
    rd->setRasterState(raster);
    rd->bindPSTexture(0, t);
    EXPECT_EQ(probe->calls,
              (std::vector<std::string>{"PSSetShader(1)", "RSSetState(1)", "PSSetShaderResources(0,1)"}));
}

// A material pass binds (and may be drawn) only with its shaders made: a G-buffer pass
// needs its pixel shader, the depth pass may go without one, and a pixel shader whose
// object is not made yet (its compile held back) binds nothing in either pass.
TEST_F(RenderDeviceBindingsTest, AMaterialPassBindsOnlyWithTheShadersItsPassNeedsMade) {
    QNL::RefPtr<QNL::VertexShader> vs = graphics().CreateVertexShader(devicetest::placedVs, "moved", "main", "vs_5_0");
    QNL::RefPtr<QNL::PixelShader> ps = graphics().CreatePixelShader(bindingsTestPs, "red", "main", "ps_5_0");
    ASSERT_TRUE(vs && ps);
    ASSERT_EQ(vs->enableSkining(false), S_OK);
    QNL::RefPtr<QNL::PixelShader> held(new QNL::PixelShader(bindingsTestPs, "held", "main", "ps_5_0"));
    ASSERT_EQ(held->get(), nullptr);
    enum Ps { ready, none, notMade };
    const struct {
        const char* what;
        uint32_t pass;
        Ps ps;
        bool binds;
    } cases[] = {
        {"a G-buffer pass with its pixel shader", 1, ready, true},
        {"a G-buffer pass without a pixel shader", 1, none, false},
        {"a G-buffer pass whose pixel shader is not made", 1, notMade, false},
        {"the depth pass with its pixel shader", 0, ready, true},
        {"the depth pass without a pixel shader", 0, none, true},
        {"the depth pass whose pixel shader is not made", 0, notMade, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QNL::RefPtr<QNL::Material> material(new QNL::Material());
        material->m_passes[c.pass].vertexShader = vs;
        material->m_passes[c.pass].pixelShader = c.ps == ready ? ps : c.ps == notMade ? held : QNL::RefPtr<QNL::PixelShader>();
        rd->unbindAll();
        rd->setPixelShader(ps);
        rd->setRenderPass(c.pass);
        probe->calls.clear();
        EXPECT_EQ(rd->setMaterial(material.get()), c.binds);
        ID3D11VertexShader* boundVs = nullptr;
        graphics().immediateContext->VSGetShader(&boundVs, nullptr, nullptr);
        ID3D11PixelShader* boundPs = nullptr;
        graphics().immediateContext->PSGetShader(&boundPs, nullptr, nullptr);
        EXPECT_EQ(boundVs, c.binds ? vs->get() : nullptr);
        EXPECT_EQ(boundPs, c.binds && c.ps == none ? nullptr : ps->get());
        for (IUnknown* bound : {static_cast<IUnknown*>(boundVs), static_cast<IUnknown*>(boundPs)})
            if (bound)
                bound->Release();
        if (!c.binds) {
            EXPECT_TRUE(probe->calls.empty()) << probe->calls.front();
        }
    }
    rd->setRenderPass(0);
}

TEST_F(RenderDeviceBindingsTest, DefaultSamplersGoToSlotsZeroToSixOfEveryStageInStageOrder) {
    rd->setDefaultSamplers();
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"PSSetSamplers(0,7)", "VSSetSamplers(0,7)", "GSSetSamplers(0,7)",
                                                      "HSSetSamplers(0,7)", "DSSetSamplers(0,7)", "CSSetSamplers(0,7)"}));
    ID3D11SamplerState* bound[7] = {};
    graphics().immediateContext->DSGetSamplers(0, 7, bound);
    EXPECT_EQ(bound[0], graphics().samplerLinearWrap->get());
    EXPECT_EQ(bound[2], graphics().samplerPointWrap->get());
    EXPECT_EQ(bound[6], graphics().samplerShadow->get());
    for (ID3D11SamplerState* sampler : bound)
        if (sampler)
            sampler->Release();
}

TEST_F(RenderDeviceBindingsTest, AStructuredBufferGetsItsUnorderedAccessViewOnItsFirstBind) {
    D3D11_BUFFER_DESC desc{64, D3D11_USAGE_DEFAULT, D3D11_BIND_UNORDERED_ACCESS, 0,
                           D3D11_RESOURCE_MISC_BUFFER_STRUCTURED, 16};
    QNL::RefPtr<QNL::DataBuffer> structured = graphics().CreateDataBuffer(desc, nullptr);
    ASSERT_TRUE(structured);
    EXPECT_EQ(structured->getUAV(), nullptr);
    rd->BindCSUAV(2, structured);
    ID3D11UnorderedAccessView* made = structured->getUAV();
    ASSERT_NE(made, nullptr);
    rd->BindCSUAV(2, structured);
    EXPECT_EQ(structured->getUAV(), made);
    ID3D11UnorderedAccessView* bound = nullptr;
    graphics().immediateContext->CSGetUnorderedAccessViews(2, 1, &bound);
    EXPECT_EQ(bound, made);
    if (bound)
        bound->Release();
    rd->UnbindCSUAV(2);
}

TEST_F(RenderDeviceBindingsTest, DrawsAndTheFrameQueryHoldTheUseLockForEachCallAndTheProbeSeesAMissingOne) {
    dropDevice();
    makeDevice(false);
    const uint16_t indices[3] = {0, 1, 2};
    const uint8_t vertices[3 * 32] = {};
    QNL::TriMesh mesh;
    mesh.setBuffers(graphics().CreateStaticVertexBuffer(vertices, 3, 32),
                    graphics().CreateStaticIndexBuffer(indices, 3, 2));
    mesh.addSubMesh(0, 3);
    mesh.addSubMesh(1, 2);
    QNL::frameQuery = graphics().CreateQuery(D3D11_QUERY_EVENT);
    rd->draw(3);
    rd->drawIndexed(6);
    rd->drawSubmeshInstanced(&mesh, 1, 5);
    rd->endFrameQuery();
    BOOL done = FALSE;
    rd->pollFrameQuery(done);
    EXPECT_EQ(probe->calls,
              (std::vector<std::string>{"Draw(3,0)", "DrawIndexed(6,0)", "IASetVertexBuffers(0,1,1,32)",
                                        "IASetIndexBuffer(1," + std::to_string(DXGI_FORMAT_R16_UINT) + ")",
                                        "DrawIndexedInstanced(2,5,1,0)", "End()", "GetData()"}));
    EXPECT_TRUE(probe->unlockedCalls.empty());
    probe->Flush(); // straight to the context, around the device
    EXPECT_EQ(probe->unlockedCalls, (std::vector<std::string>{"Flush at lock depth 0"}));
    probe->unlockedCalls.clear();
}

TEST_F(RenderDeviceBindingsTest, ADeviceCallInsideAnotherStops) {
    EXPECT_EXIT(
        {
            QNL::openLogFile();
            QNL::ResourceLock inCall(rd.get()); // as a caller that holds the context for one call
            rd->draw(3);
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGABRT), "");
    EXPECT_TRUE(testsupport::logContains("Double lock [curr thread:"));
}

TEST_F(RenderDeviceBindingsTest, ACallFromAnotherThreadStops) {
    EXPECT_EXIT(
        {
            QNL::openLogFile();
            std::thread other([this] { rd->setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_POINTLIST); });
            other.join();
        },
        ::testing::KilledBySignal(SIGABRT), "");
    EXPECT_TRUE(logHas("Multithreading - access to render not from main thread! ERROR!"));
}

} // namespace
