// Drawing render queues: the picture of a queue of two meshes in two states on llvmpipe
// against a CPU reference, the batching of equal keys, the instancing buffer choice and
// the per-batch state.
#include "DeviceTestSupport.h"

#include <csignal>

namespace {

using devicetest::DeviceTest;
using devicetest::toHalf;

// The next item of the queue, reset to a default item.
QNL::RenderItem* nextItem(QNL::RenderQueue& queue) {
    QNL::RenderItem* item = &queue.getItems()[queue.count++];
    *item = QNL::RenderItem();
    return item;
}
using rendertest::logHas;

// Pixel positions come from the instance (offset xy, scale z); the target size from the
// camera constants (engine parameter 1, row 37); a tint from engine parameter 2 (row 38).
const char* const queueDrawVs = R"(
cbuffer Camera : register(b0) { float4 rows[40]; };
struct In { float3 pos : POSITION; float4 place : TEXCOORD1; float4 colour : TEXCOORD2; };
struct Out { float4 pos : SV_Position; float4 colour : COLOR0; };
Out main(In i) {
    Out o;
    float2 px = i.place.xy + i.pos.xy * i.place.z;
    float2 size = rows[37].xy;
    o.pos = float4(px.x / size.x * 2.0 - 1.0, 1.0 - px.y / size.y * 2.0, 0.5, 1.0);
    o.colour = i.colour;
    return o;
})";

const char* const queueDrawSolidPs = R"(
cbuffer Camera : register(b0) { float4 rows[40]; };
float4 main(float4 pos : SV_Position, float4 colour : COLOR0) : SV_Target { return colour * rows[38]; })";

const char* const queueDrawTexturedPs = R"(
cbuffer Camera : register(b0) { float4 rows[40]; };
Texture2D checker : register(t0);
float4 main(float4 pos : SV_Position, float4 colour : COLOR0) : SV_Target {
    uint2 p = uint2(pos.xy);
    return colour * rows[38] * checker.Load(int3(p & 1u, 0));
})";

uint32_t queueDrawRgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return r | g << 8 | b << 16 | a << 24;
}

// A 32-byte vertex of the instanced format: only the position is read here.
struct QueueDrawVertex {
    float position[3];
    uint8_t rest[20];
};
static_assert(sizeof(QueueDrawVertex) == 32, "instanced vertices are 32 bytes");

class RenderQueueDrawTest : public DeviceTest {
protected:
    // A mesh of one sub-mesh over all its indices.
    QNL::RefPtr<QNL::TriMesh> mesh(const std::vector<QueueDrawVertex>& vertices, const std::vector<uint16_t>& indices) {
        QNL::RefPtr<QNL::TriMesh> made = graphics().meshes.add(new QNL::TriMesh());
        made->setBuffers(graphics().CreateStaticVertexBuffer(vertices.data(), uint32_t(vertices.size()), 32),
                         graphics().CreateStaticIndexBuffer(indices.data(), uint32_t(indices.size()), 2));
        made->addSubMesh(0, uint32_t(indices.size()));
        return made;
    }

    // Appends an item of the mesh in the state; place = (x, y, scale), colour in quarters.
    void add(QNL::RenderQueue& queue, const QNL::TriMesh& m, uint16_t raster, uint16_t ps, uint16_t texture,
             float x, float y, float scale, const float colour[4]) {
        QNL::RenderItem* item = nextItem(queue);
        item->rasterState = raster;
        item->vertexShader = uint16_t(vs->resourceId());
        item->pixelShader = ps;
        item->indexBuffer = uint16_t(m.getIndexBuffer()->resourceId());
        item->vertexBuffer = uint16_t(m.getVertexBuffer()->resourceId());
        item->firstIndex = m.subMeshes()[0].firstIndex;
        item->indexCount = uint16_t(m.subMeshes()[0].indexCount);
        item->textures[0] = texture;
        const float place[4] = {x, y, scale, 0.0f};
        std::memcpy(&item->instance, place, 16);
        uint16_t halves[16] = {};
        for (int c = 0; c < 4; ++c)
            halves[c] = toHalf(colour[c]);
        std::memcpy(reinterpret_cast<uint8_t*>(&item->instance) + 16, halves, 32);
    }

    QNL::RefPtr<QNL::VertexShader> vs;
};

TEST_F(RenderQueueDrawTest, AQueueOfTwoMeshesInTwoStatesGivesTheCpuReferencePicture) {
    vs = graphics().CreateVertexShader(queueDrawVs, "queue vs", "main", "vs_5_0");
    QNL::RefPtr<QNL::PixelShader> solid = graphics().CreatePixelShader(queueDrawSolidPs, "solid", "main", "ps_5_0");
    QNL::RefPtr<QNL::PixelShader> textured =
        graphics().CreatePixelShader(queueDrawTexturedPs, "textured", "main", "ps_5_0");
    ASSERT_TRUE(vs && solid && textured);
    ASSERT_EQ(vs->enableSkining(false), S_OK);
    QNL::RefPtr<QNL::RasterState> cullNone = rasterState(D3D11_CULL_NONE);
    QNL::RefPtr<QNL::RasterState> cullBack = rasterState(D3D11_CULL_BACK);
    const uint32_t texels[4] = {queueDrawRgba(255, 255, 255, 255), queueDrawRgba(0, 255, 0, 255),
                                queueDrawRgba(255, 0, 0, 255), queueDrawRgba(0, 0, 255, 255)};
    QNL::RefPtr<QNL::Texture> checker = texture(2, 2, D3D11_BIND_SHADER_RESOURCE, texels);
    // A square turning clockwise on screen (front-facing) and a triangle turning the other
    // way (back-facing); the triangle's long edge misses every pixel centre.
    QNL::RefPtr<QNL::TriMesh> square = mesh({{{0, 0, 0}, {}}, {{1, 0, 0}, {}}, {{1, 1, 0}, {}}, {{0, 1, 0}, {}}},
                                            {0, 1, 2, 0, 2, 3});
    QNL::RefPtr<QNL::TriMesh> triangle =
        mesh({{{0, 0, 0}, {}}, {{0, 1.03125f, 0}, {}}, {{1.03125f, 0, 0}, {}}}, {0, 1, 2});
    QNL::RefPtr<QNL::Texture> target = graphics().CreateRenderTarget(64, 64, DXGI_FORMAT_R8G8B8A8_UNORM);

    // State 1: no culling, solid colour; state 2: back faces culled, colour x checker.
    struct Group {
        const QNL::TriMesh* mesh;
        bool culled;
        bool textured;
    };
    const Group groups[4] = {{square.get(), false, false}, {square.get(), true, true},
                             {triangle.get(), false, false}, {triangle.get(), true, true}};
    auto queue = std::make_unique<QNL::RenderQueue>();
    struct Placed {
        int group;
        int x, y;
        float colour[4];
    };
    std::vector<Placed> placed;
    for (int cell = 0; cell < 36; ++cell) {
        // Interleaved groups: the sort must bring each group's items together.
        Placed p{cell % 4, (cell % 6) * 10 + 1, (cell / 6) * 10 + 1, {}};
        for (int c = 0; c < 3; ++c)
            p.colour[c] = float((cell + c) % 5) / 4.0f;
        p.colour[3] = 1.0f;
        placed.push_back(p);
        const Group& g = groups[p.group];
        add(*queue, *g.mesh, uint16_t((g.culled ? cullBack : cullNone)->resourceId()),
            uint16_t((g.textured ? textured : solid)->resourceId()), g.textured ? uint16_t(checker->resourceId()) : 0,
            float(p.x), float(p.y), 8.0f, p.colour);
    }
    QNL::sortRenderItems(queue->getItems(), queue->getItems() + queue->size());

    QNL::Camera camera(target, QNL::RefPtr<QNL::Texture>());
    rd->SetEngineParams(2, D3DXVECTOR4(1.0f, 1.0f, 1.0f, 1.0f));
    ASSERT_TRUE(rd->setCamera(&camera));
    rd->clearTexture(target, D3DXVECTOR4(0.0f, 0.0f, 0.0f, 1.0f));
    rd->setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    rd->setBlendState(blendState());
    rd->setDepthStencilState(depthState(), 0);
    rd->resetDrawCalls();
    rd->resetStatCounter();
    rd->drawRenderQueue(queue.get());
    EXPECT_EQ(rd->getDrawCalls(), 4);
    EXPECT_EQ(rd->getStatCounter(), 36);
    EXPECT_EQ(probe->count("DrawIndexedInstanced"), 4u);
    EXPECT_EQ(probe->count("Map"), 2u); // the camera constants and the instancing buffer once

    std::vector<uint32_t> expected(64 * 64, queueDrawRgba(0, 0, 0, 255));
    for (const Placed& p : placed) {
        const Group& g = groups[p.group];
        if (g.culled && g.mesh == triangle.get())
            continue;
        for (int j = 0; j < 8; ++j)
            for (int i = 0; i < 8; ++i) {
                if (g.mesh == triangle.get() && i + j > 7)
                    continue;
                const int x = p.x + i, y = p.y + j;
                uint32_t channels[4];
                const uint32_t texel = g.textured ? texels[(y & 1) * 2 + (x & 1)] : 0xFFFFFFFFu;
                for (int c = 0; c < 4; ++c) {
                    const float t = float((texel >> (8 * c)) & 0xFF) / 255.0f;
                    channels[c] = uint32_t(p.colour[c] * t * 255.0f + 0.5f);
                }
                expected[size_t(y) * 64 + x] = queueDrawRgba(channels[0], channels[1], channels[2], channels[3]);
            }
    }
    const std::vector<uint32_t> pixels = readBack(target);
    size_t wrong = 0;
    for (size_t k = 0; k < pixels.size(); ++k) {
        bool close = true;
        for (int c = 0; c < 4; ++c) {
            const int got = int((pixels[k] >> (8 * c)) & 0xFF), want = int((expected[k] >> (8 * c)) & 0xFF);
            close = close && std::abs(got - want) <= 2;
        }
        if (!close && wrong++ < 5)
            ADD_FAILURE() << "pixel " << k % 64 << "," << k / 64 << ": " << std::hex << pixels[k] << " != " << expected[k];
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_TRUE(plat::testing::gfx::journal().empty()) << plat::testing::gfx::journal().front();
}

class RenderQueueBatchTest : public DeviceTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        makeDevice(false); // calls are listed, not executed
    }

    // An item whose key differs from others by its flags; instance word 0 is its number.
    void add(QNL::RenderQueue& queue, uint16_t key, uint32_t number) {
        QNL::RenderItem* item = nextItem(queue);
        item->alphaClip = key;
        item->indexCount = 3;
        std::memcpy(&item->instance, &number, 4);
    }
    // The queue drawn with the counters reset; its instanced draw calls.
    std::vector<std::string> drawnCalls(const QNL::RenderQueue& queue) {
        probe->calls.clear();
        rd->resetDrawCalls();
        rd->resetStatCounter();
        rd->drawRenderQueue(&queue);
        std::vector<std::string> draws;
        for (const std::string& call : probe->calls)
            if (call.rfind("DrawIndexedInstanced", 0) == 0)
                draws.push_back(call);
        return draws;
    }
};

TEST_F(RenderQueueBatchTest, AnEmptyQueueMakesNoContextCall) {
    QNL::RenderQueue queue;
    rd->drawRenderQueue(&queue);
    EXPECT_TRUE(probe->calls.empty());
    EXPECT_EQ(rd->getDrawCalls(), 0);
}

TEST_F(RenderQueueBatchTest, OnlyConsecutiveEqualKeysShareADrawAndTheInstanceDataFollowsTheItems) {
    QNL::RenderQueue queue;
    add(queue, 1, 100);
    add(queue, 1, 101);
    add(queue, 2, 102);
    add(queue, 1, 103);
    queue.getItems()[1].reserved = 77; // outside the key
    EXPECT_EQ(drawnCalls(queue), (std::vector<std::string>{"DrawIndexedInstanced(3,2,0,0)", "DrawIndexedInstanced(3,1,0,2)",
                                               "DrawIndexedInstanced(3,1,0,3)"}));
    EXPECT_EQ(rd->getDrawCalls(), 3);
    EXPECT_EQ(rd->getStatCounter(), 4);
    const uint8_t* instances = probe->scratch().data();
    for (uint32_t k = 0; k < 4; ++k) {
        uint32_t number;
        std::memcpy(&number, instances + 48 * k, 4);
        EXPECT_EQ(number, 100 + k);
    }
    // The instancing buffer feeds input slot 1 once for the whole queue.
    EXPECT_EQ(probe->count("IASetVertexBuffers(1,1,1,48)"), 1u);
    EXPECT_EQ(probe->count("Map("), 1u);
}

TEST_F(RenderQueueBatchTest, TheSmallestInstancingBufferThatHoldsTheQueueIsChosen) {
    const struct {
        uint32_t count;
        int buffer;
    } cases[] = {{1, 0}, {232, 0}, {233, 1}, {930, 2}, {931, 3}, {119156, 9}};
    for (const auto& c : cases)
        EXPECT_EQ(rd->getInstanceBuffer(c.count).get(), rd->instancingBuffer(c.buffer).get()) << c.count;
    EXPECT_EQ(rd->instancingBuffer(9)->byteWidth(), 119156u * 48);
    EXPECT_EXIT(
        {
            QNL::openLogFile();
            rd->getInstanceBuffer(119157);
        },
        ::testing::KilledBySignal(SIGABRT), "");
    EXPECT_TRUE(logHas("TOTAL instances count is greater than MAX instances count"));
}

TEST_F(RenderQueueBatchTest, IdZeroKeepsTheRasterStateButUnbindsShadersAndBuffers) {
    QNL::RefPtr<QNL::RasterState> raster = rasterState(D3D11_CULL_NONE);
    QNL::RenderQueue queue;
    add(queue, 1, 0);
    queue.getItems()[0].rasterState = uint16_t(raster->resourceId());
    add(queue, 2, 0);
    rd->drawRenderQueue(&queue);
    EXPECT_EQ(probe->count("RSSetState"), 1u); // the second batch keeps it
    // Id 0 binds no vertex shader: the stage was empty already, so nothing is passed on.
    EXPECT_EQ(probe->count("VSSetShader"), 0u);
    // Buffers of id 0 unbind slot 0 and the index buffer for every batch.
    EXPECT_EQ(probe->count("IASetVertexBuffers(0,1,0,0)"), 2u);
    EXPECT_EQ(probe->count("IASetIndexBuffer(0,"), 2u);
}

TEST_F(RenderQueueBatchTest, ARunWithoutAMadePixelShaderIsSkippedUnlessItsQueueWritesDepthAlone) {
    const char* const red = "float4 main(float4 p : SV_Position) : SV_Target { return float4(1, 0, 0, 1); }";
    QNL::RefPtr<QNL::PixelShader> made = graphics().CreatePixelShader(red, "red", "main", "ps_5_0");
    QNL::RefPtr<QNL::PixelShader> notMade = graphics().pixelShaders.add(new QNL::PixelShader(red, "held", "main", "ps_5_0"));
    ASSERT_TRUE(made && made->get() && notMade);
    ASSERT_EQ(notMade->get(), nullptr);
    const uint16_t gone = uint16_t(notMade->resourceId() + 100);
    ASSERT_FALSE(graphics().pixelShaders.getById(gone));
    const struct {
        const char* what;
        uint32_t pass;
        uint16_t pixelShader;
        bool drawn;
    } cases[] = {
        {"a G-buffer run with its pixel shader", 1, uint16_t(made->resourceId()), true},
        {"a G-buffer run without a pixel shader", 1, 0, false},
        {"a G-buffer run whose pixel shader is not made", 1, uint16_t(notMade->resourceId()), false},
        {"a G-buffer run whose pixel shader is gone", 1, gone, false},
        {"a depth run without a pixel shader", 0, 0, true},
        {"a depth run whose pixel shader is not made", 0, uint16_t(notMade->resourceId()), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QNL::RenderQueue queue;
        queue.setPass(c.pass);
        add(queue, 1, 0);
        queue.getItems()[0].pixelShader = c.pixelShader;
        // A ready run after it keeps its place in the instance data.
        add(queue, 2, 1);
        queue.getItems()[1].pixelShader = uint16_t(made->resourceId());
        std::vector<std::string> expected{"DrawIndexedInstanced(3,1,0,1)"};
        if (c.drawn)
            expected.insert(expected.begin(), "DrawIndexedInstanced(3,1,0,0)");
        EXPECT_EQ(drawnCalls(queue), expected);
        EXPECT_EQ(rd->getDrawCalls(), c.drawn ? 2 : 1);
        EXPECT_EQ(rd->getStatCounter(), c.drawn ? 2 : 1);
    }
}

TEST_F(RenderQueueBatchTest, AQueueSortedByBatchKeyHasEachKeyInOneRun) {
    QNL::RenderQueue queue;
    const uint16_t keys[] = {3, 1, 0x0100, 2, 1, 3, 0x0100};
    for (uint16_t key : keys)
        add(queue, key, key);
    queue.getItems()[5].textures[7] = 9; // the last word of the key decides last
    QNL::sortRenderItems(queue.getItems(), queue.getItems() + queue.size());
    rd->drawRenderQueue(&queue);
    EXPECT_EQ(probe->count("DrawIndexedInstanced"), 5u);
    for (uint32_t k = 1; k < queue.size(); ++k)
        EXPECT_FALSE(QNL::RenderItem::keyLess(queue.getItems()[k], queue.getItems()[k - 1])) << k;
}

} // namespace
