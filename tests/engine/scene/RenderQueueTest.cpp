// Render items from materials, filling queues from meshes and batches, the pool, and the
// order of the sort key.
#include "SceneTestSupport.h"

#include "tests/support/StopChecks.h"

#include <engine/scene/RenderQueue.h>
#include <engine/scene/RenderQueueBatch.h>
#include <engine/scene/RenderQueuePool.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

namespace {

using QNL::RenderItem;
using QNL::RenderQueue;

const char* const itemVs = "float4 main(float3 p : POSITION) : SV_Position { return float4(p, 1); }";
const char* const itemPs = "float4 main() : SV_Target { return float4(1, 1, 1, 1); }";

class RenderQueueFill : public scenetest::SceneResourceTest {
protected:
    void SetUp() override {
        SceneResourceTest::SetUp();
        vs = graphics().CreateVertexShader(itemVs, "item vs", "main", "vs_5_0");
        ps = graphics().CreatePixelShader(itemPs, "item ps", "main", "ps_5_0");
        ASSERT_TRUE(vs && ps);
    }
    void TearDown() override {
        vs.reset();
        ps.reset();
        SceneResourceTest::TearDown();
    }

    // A material whose pass 1 has the two shaders, the mask and textures in slots 0..7.
    QNL::RefPtr<QNL::Material> material(uint16_t mask, std::vector<std::pair<int, QNL::RefPtr<QNL::Texture>>> slots,
                                        bool withPixelShader = true) {
        QNL::RefPtr<QNL::Material> made(new QNL::Material());
        made->m_passes[1].vertexShader = vs;
        if (withPixelShader)
            made->m_passes[1].pixelShader = ps;
        made->m_passes[1].textureMask = mask;
        for (auto& slot : slots)
            made->m_textures[slot.first] = slot.second;
        return made;
    }

    QNL::RefPtr<QNL::VertexShader> vs;
    QNL::RefPtr<QNL::PixelShader> ps;
};

QNL::InstanceRecord numbered(float n) {
    return QNL::InstanceRecord(D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, n, 0, 0, 1), D3DXVECTOR3(n, 0, 0),
                               D3DXVECTOR4(1, 1, 1, 1));
}

TEST(RenderItemLayout, ADefaultItemIsZeroWithUnitInstanceParameters) {
    const RenderItem item;
    const auto* bytes = reinterpret_cast<const uint8_t*>(&item);
    for (size_t b = 0; b < 88; ++b)
        if (b < 56 || b >= 64) {
            EXPECT_EQ(bytes[b], 0) << b;
        }
    for (uint16_t parameter : item.instance.parameters)
        EXPECT_EQ(parameter, 0x3C00);
}

TEST_F(RenderQueueFill, AMaterialPassFillsShadersStateAndOnlyItsMaskedTextures) {
    QNL::RefPtr<QNL::Texture> t0 = texture(), t1 = texture(), t2 = texture();
    ps->alphaClip = true;
    struct Case {
        const char* name;
        uint16_t mask;
        bool pixelShader;
        uint16_t alphaClip;
        std::vector<int> filled; // slots whose texture id is set
    } cases[] = {
        {"mask 0b101", 0b101, true, 1, {0, 2}},
        {"masked slot without a texture stays 0", 0b1001, true, 1, {0}},
        {"no pixel shader", 0b1, false, 0, {0}},
    };
    const QNL::RefPtr<QNL::Texture> textures[3] = {t0, t1, t2};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QNL::RefPtr<QNL::Material> m = material(c.mask, {{0, t0}, {1, t1}, {2, t2}}, c.pixelShader);
        RenderItem item;
        item.setMaterial(*m, 1);
        EXPECT_EQ(item.alphaClip, c.alphaClip);
        EXPECT_EQ(item.vertexShader, uint16_t(vs->resourceId()));
        EXPECT_EQ(item.pixelShader, c.pixelShader ? uint16_t(ps->resourceId()) : 0);
        EXPECT_EQ(item.geometryShader, 0);
        for (int slot = 0; slot < 8; ++slot) {
            const bool set = std::find(c.filled.begin(), c.filled.end(), slot) != c.filled.end();
            EXPECT_EQ(item.textures[slot], set ? uint16_t(textures[slot]->resourceId()) : 0) << slot;
        }
    }
}

TEST_F(RenderQueueFill, AMeshAddsOneItemPerSubMeshWithAMaterialInItsSlot) {
    QNL::RefPtr<QNL::Material> a = material(0, {}), c = material(0, {});
    std::array<QNL::RefPtr<QNL::Material>, 24> slots;
    slots[0] = a;
    slots[2] = c;
    // Slot 1 is empty and material id 30 has no slot.
    QNL::RefPtr<scenetest::TestMesh> m = mesh({0, 1, 2, 30});
    auto queue = std::make_unique<RenderQueue>();
    queue->setPass(1);
    queue->addMesh(m.get(), slots, numbered(5));
    queue->addMesh(static_cast<const QNL::TriMesh*>(nullptr), slots, numbered(6));
    ASSERT_EQ(queue->size(), 2u);
    const RenderItem* items = queue->getItems();
    // firstIndex is packed at byte 14: read by value.
    EXPECT_EQ(uint32_t{items[0].firstIndex}, 0u);
    EXPECT_EQ(uint32_t{items[1].firstIndex}, 6u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(items[i].indexCount, 3);
        EXPECT_EQ(items[i].indexBuffer, uint16_t(m->getIndexBuffer()->resourceId()));
        EXPECT_EQ(items[i].vertexBuffer, uint16_t(m->getVertexBuffer()->resourceId()));
        EXPECT_EQ(items[i].vertexShader, uint16_t(vs->resourceId()));
        EXPECT_EQ(items[i].reserved, 0u);
        EXPECT_EQ(items[i].instance.translation[0], 5.0f);
    }
    // Pass 0 has no shaders in these materials.
    queue->clear();
    queue->setPass(0);
    queue->addMesh(m.get(), slots, numbered(5));
    EXPECT_EQ(queue->getItems()[0].vertexShader, 0);
}

TEST_F(RenderQueueFill, ABatchFlushesFullRunsAndKeepsTheRestUntilFlushed) {
    std::array<QNL::RefPtr<QNL::Material>, 24> slots;
    slots[0] = material(0, {});
    QNL::RefPtr<scenetest::TestMesh> m = mesh({0});
    auto queue = std::make_unique<RenderQueue>();
    queue->setPass(1);
    {
        QNL::RenderQueueBatch batch(*queue);
        queue->setPass(0); // the batch keeps the pass it was made with
        for (int i = 0; i < 1488; ++i)
            batch.addMesh(m.get(), slots, numbered(float(i)));
        EXPECT_EQ(queue->size(), 1488u);
        EXPECT_EQ(batch.count, 0u);
        batch.addMesh(m.get(), slots, numbered(1488));
        EXPECT_EQ(queue->size(), 1488u);
        EXPECT_EQ(batch.count, 1u);
    } // the destructor flushes
    ASSERT_EQ(queue->size(), 1489u);
    for (uint32_t i = 0; i < 1489; ++i)
        ASSERT_EQ(queue->getItems()[i].instance.translation[0], float(i)) << i;
    EXPECT_EQ(queue->getItems()[1488].vertexShader, uint16_t(vs->resourceId()));
}

TEST(RenderQueueCapacity, RangesFillTheQueueToItsLastItemAndStopBeyond) {
    auto queue = std::make_unique<RenderQueue>();
    std::vector<RenderItem> run(RenderQueue::capacity - 1);
    queue->addRange(run.data(), run.data() + run.size());
    queue->addRange(run.data(), run.data()); // nothing
    RenderItem last;
    last.indexCount = 7;
    queue->addRange(&last, &last + 1);
    EXPECT_EQ(queue->size(), RenderQueue::capacity);
    EXPECT_EQ(queue->getItems()[RenderQueue::capacity - 1].indexCount, 7);
    EXPECT_STOPS_LOGGING(queue->addRange(&last, &last + 1), "Too many meshes to render (119157)");
}

TEST(RenderQueuePool, TakenQueuesAreEmptyKeepTheirPassAndComeBackInAnyOrder) {
    QNL::RenderQueuePool pool;
    RenderQueue* a = pool.acquire();
    RenderQueue* b = pool.acquire();
    RenderQueue* c = pool.acquire();
    a->setPass(1);
    a->count = 500;
    pool.release(b);
    pool.release(a);
    EXPECT_EQ(pool.freeCount(), 2u);
    EXPECT_EQ(pool.usedCount(), 1u);
    RenderQueue* again = pool.acquire(); // the last freed
    EXPECT_EQ(again, a);
    EXPECT_EQ(again->size(), 0u);
    EXPECT_EQ(again->pass, 1u);
    pool.release(c);
    pool.release(again);
    EXPECT_EQ(pool.freeCount(), 3u);
    EXPECT_EQ(pool.usedCount(), 0u);
    EXPECT_STOPS_LOGGING(pool.release(again), "item not owned by this pool");
}

// Two items that differ only in the named field; the first has the smaller value.
struct KeyCase {
    const char* field;
    void (*set)(RenderItem&, uint16_t);
};

TEST(RenderItemKey, WordsCompareInOrderAndTheirHighHalvesFirst) {
    const KeyCase order[] = {
        // Word 0: rasterState before alphaClip.
        {"rasterState", [](RenderItem& i, uint16_t v) { i.rasterState = v; }},
        {"alphaClip", [](RenderItem& i, uint16_t v) { i.alphaClip = v; }},
        // Word 1: pixelShader before vertexShader.
        {"pixelShader", [](RenderItem& i, uint16_t v) { i.pixelShader = v; }},
        {"vertexShader", [](RenderItem& i, uint16_t v) { i.vertexShader = v; }},
        {"indexBuffer", [](RenderItem& i, uint16_t v) { i.indexBuffer = v; }},
        {"geometryShader", [](RenderItem& i, uint16_t v) { i.geometryShader = v; }},
        {"textures[1]", [](RenderItem& i, uint16_t v) { i.textures[1] = v; }},
        {"textures[0]", [](RenderItem& i, uint16_t v) { i.textures[0] = v; }},
        {"textures[7]", [](RenderItem& i, uint16_t v) { i.textures[7] = v; }},
        {"textures[6]", [](RenderItem& i, uint16_t v) { i.textures[6] = v; }},
    };
    // Each field outranks every field after it: a smaller earlier field wins over a larger
    // later one.
    for (size_t i = 0; i < std::size(order); ++i) {
        for (size_t j = i + 1; j < std::size(order); ++j) {
            RenderItem a, b;
            order[i].set(a, 1);
            order[j].set(a, 9);
            order[i].set(b, 2);
            EXPECT_TRUE(RenderItem::keyLess(a, b)) << order[i].field << " before " << order[j].field;
            EXPECT_FALSE(RenderItem::keyLess(b, a)) << order[i].field << " before " << order[j].field;
        }
    }
    // The reserved word and the instance take no part.
    RenderItem a, b;
    a.reserved = 5;
    b.instance.translation[0] = 3.0f;
    EXPECT_FALSE(RenderItem::keyLess(a, b));
    EXPECT_FALSE(RenderItem::keyLess(b, a));
    EXPECT_TRUE(RenderItem::keyEqual(a, b));
}

} // namespace
