#include "RenderTestSupport.h"

#include <engine/render/ConstantBufferPool.h>
#include <engine/render/DataBuffer.h>
#include <engine/render/DynamicIBPool.h>
#include <engine/render/DynamicVBPool.h>

#include <plat/d3d11.h>

#include <csignal>
#include <cstring>

namespace {

using rendertest::logHas;

class DataBufferTest : public rendertest::RenderTest {
protected:
    static D3D11_BUFFER_DESC structured(UINT bytes, UINT stride, UINT bind) {
        return D3D11_BUFFER_DESC{bytes, D3D11_USAGE_DEFAULT, bind, 0, D3D11_RESOURCE_MISC_BUFFER_STRUCTURED, stride};
    }
};

TEST_F(DataBufferTest, ViewsCoverTheWholeElementsOfTheBuffer) {
    const struct {
        UINT bytes;
        UINT stride;
        DXGI_FORMAT format;
        UINT misc;
        UINT elements;
    } cases[] = {
        {100, 16, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 6},
        {96, 16, DXGI_FORMAT_UNKNOWN, D3D11_RESOURCE_MISC_BUFFER_STRUCTURED, 6},
        {64, 4, DXGI_FORMAT_R32_UINT, 0, 16},
        {40, 4, DXGI_FORMAT_R32_FLOAT, 0, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        D3D11_BUFFER_DESC desc{c.bytes, D3D11_USAGE_DEFAULT,
                               D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_UNORDERED_ACCESS, 0, c.misc, c.stride};
        QNL::RefPtr<QNL::DataBuffer> buffer = graphics().CreateDataBuffer(desc, nullptr);
        ASSERT_TRUE(buffer);
        EXPECT_EQ(buffer->createView(c.format), S_OK);
        ASSERT_TRUE(buffer->getShaderView());
        D3D11_SHADER_RESOURCE_VIEW_DESC view{};
        buffer->getShaderView()->GetDesc(&view);
        EXPECT_EQ(view.ViewDimension, D3D11_SRV_DIMENSION_BUFFER);
        EXPECT_EQ(view.Buffer.FirstElement, 0u);
        EXPECT_EQ(view.Buffer.NumElements, c.elements);
        buffer->CreateUAV(c.format);
        ASSERT_TRUE(buffer->getUAV());
        D3D11_UNORDERED_ACCESS_VIEW_DESC access{};
        buffer->getUAV()->GetDesc(&access);
        EXPECT_EQ(access.ViewDimension, D3D11_UAV_DIMENSION_BUFFER);
        EXPECT_EQ(access.Buffer.NumElements, c.elements);
    }
    // The destructor releases the buffer and both views.
    graphics().FreeUnusedResources();
    EXPECT_EQ(plat::testing::gfx::liveObjects("ID3D11ShaderResourceView"), 0);
    EXPECT_EQ(plat::testing::gfx::liveObjects("ID3D11UnorderedAccessView"), 0);
}

TEST_F(DataBufferTest, AViewOfABufferNotBoundForShadersIsRefusedWithoutAskingTheDevice) {
    QNL::RefPtr<QNL::DataBuffer> buffer = graphics().CreateDynamicVertexBuffer(4, 16);
    ASSERT_TRUE(buffer);
    ASSERT_TRUE(QNL::openLogFile());
    plat::testing::gfx::clearJournal();
    EXPECT_EQ(buffer->createView(DXGI_FORMAT_R32_FLOAT), E_FAIL);
    EXPECT_EQ(buffer->getShaderView(), nullptr);
    const auto messages = testsupport::logMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("80004005"), std::string::npos);
    EXPECT_TRUE(plat::testing::gfx::journal().empty());
    plat::testing::gfx::clearJournal();
}

TEST_F(DataBufferTest, ARefusedUnorderedAccessViewLogsBothLines) {
    QNL::RefPtr<QNL::DataBuffer> buffer = graphics().CreateDataBuffer(structured(64, 16, D3D11_BIND_SHADER_RESOURCE), nullptr);
    ASSERT_TRUE(buffer);
    buffer->CreateUAV(DXGI_FORMAT_UNKNOWN);
    EXPECT_EQ(buffer->getUAV(), nullptr);
    const auto messages = testsupport::logMessages();
    const auto callee = std::find(messages.begin(), messages.end(), "CreateUnorderedAccessView FAILED!");
    ASSERT_NE(callee, messages.end());
    EXPECT_NE(std::find(callee, messages.end(), "CreateUAV(DXGI_FORMAT_UNKNOWN) FAILED! err=-2147024809"),
              messages.end());
    plat::testing::gfx::clearJournal();
}

TEST_F(DataBufferTest, ConstantBufferDataIsTheWholeBufferAndTheTotalCountsRefusedBuffersToo) {
    std::vector<uint8_t> constants(256);
    for (size_t i = 0; i < constants.size(); ++i)
        constants[i] = static_cast<uint8_t>(i);
    const int32_t before = QNL::DataBuffer::totalDataAllocated();
    D3D11_BUFFER_DESC desc{256, D3D11_USAGE_IMMUTABLE, D3D11_BIND_CONSTANT_BUFFER, 0, 0, 0};
    QNL::RefPtr<QNL::DataBuffer> buffer = graphics().CreateDataBuffer(desc, constants.data());
    ASSERT_TRUE(buffer);
    EXPECT_EQ(QNL::DataBuffer::totalDataAllocated(), before + 256);

    // An immutable buffer without data is refused; its bytes count until it is gone.
    D3D11_BUFFER_DESC refused{4096, D3D11_USAGE_IMMUTABLE, D3D11_BIND_VERTEX_BUFFER, 0, 0, 16};
    {
        QNL::DataBuffer failed(graphics().d3dDevice, refused, nullptr);
        EXPECT_EQ(failed.get(), nullptr);
        EXPECT_EQ(QNL::DataBuffer::totalDataAllocated(), before + 256 + 4096);
    }
    EXPECT_TRUE(logHas("Create new DataBuffer[4096 bytes, 16 stride, immutable, bind=1, cpu=0, misc=0, data=0000000000000000] "
                       "FAILED! Total data allocated: " +
                       std::to_string(before + 256 + 4096)));
    EXPECT_EQ(QNL::DataBuffer::totalDataAllocated(), before + 256);
    buffer.reset();
    graphics().FreeUnusedResources();
    EXPECT_EQ(QNL::DataBuffer::totalDataAllocated(), before);
    plat::testing::gfx::clearJournal();
}

// ---- pools ----

class DataBufferPoolTest : public rendertest::RenderTest {};

TEST_F(DataBufferPoolTest, VertexPoolsRoundLargeCountsAndLendOnlyToTheirStride) {
    QNL::DynamicVBPool pool("test VB");
    QNL::RefPtr<QNL::DataBuffer> large = pool.allocate(64, 32);
    ASSERT_TRUE(large);
    EXPECT_EQ(large->byteWidth(), 72u * 32u);
    EXPECT_EQ(large->name(), "DynamicVB[72 count, 32 sz] from VBPool");
    EXPECT_EQ(QNL::DebugResourceNameHolder::getName(large->get()), large->name());
    QNL::DataBuffer* lent = large.get();
    pool.release(large);
    EXPECT_FALSE(large);
    EXPECT_EQ(pool.allocate(70, 32).get(), lent); // fits: reused
    EXPECT_NE(pool.allocate(72, 16).get(), lent); // another stride: a new one
    QNL::RefPtr<QNL::DataBuffer> small = pool.allocate(63, 32);
    EXPECT_EQ(small->byteWidth(), 63u * 32u);
    EXPECT_EQ(pool.usedCount(), 3u);
    EXPECT_EQ(pool.freeCount(), 0u);

    QNL::DynamicIBPool indices("test IB");
    QNL::RefPtr<QNL::DataBuffer> ib = indices.allocate(100, 2);
    EXPECT_EQ(ib->byteWidth(), 104u * 2u);
    EXPECT_EQ(ib->description().BindFlags, static_cast<UINT>(D3D11_BIND_INDEX_BUFFER));
    EXPECT_EQ(ib->name(), "DynamicIB[104 count, 2 sz] from VBPool");
}

TEST_F(DataBufferPoolTest, ConstantBuffersFitAnyRequestTheyCover) {
    QNL::ConstantBufferPool pool("test CB");
    QNL::RefPtr<QNL::DataBuffer> buffer = pool.allocate(1, 256);
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->name(), "CBuffer[size=256] from ConstancBufferPool");
    EXPECT_EQ(buffer->description().BindFlags, static_cast<UINT>(D3D11_BIND_CONSTANT_BUFFER));
    QNL::DataBuffer* lent = buffer.get();
    pool.release(buffer);
    EXPECT_EQ(pool.allocate(4, 16).get(), lent);
    EXPECT_NE(pool.allocate(1, 512).get(), lent);
}

TEST_F(DataBufferPoolTest, TheFirstFittingFreeBufferIsLentAndTheLastFillsItsPlace) {
    QNL::DynamicVBPool pool("order");
    QNL::RefPtr<QNL::DataBuffer> a = pool.allocate(8, 16);
    QNL::RefPtr<QNL::DataBuffer> b = pool.allocate(32, 16);
    QNL::RefPtr<QNL::DataBuffer> c = pool.allocate(40, 16);
    QNL::DataBuffer* rawA = a.get();
    QNL::DataBuffer* rawB = b.get();
    QNL::DataBuffer* rawC = c.get();
    pool.release(a);
    pool.release(b);
    pool.release(c);
    // Free: A, B, C; B and C fit 20 x 16: B is lent and C takes its place.
    EXPECT_EQ(pool.allocate(20, 16).get(), rawB);
    EXPECT_EQ(pool.allocate(20, 16).get(), rawC);
    EXPECT_EQ(pool.allocate(4, 16).get(), rawA);
    EXPECT_EQ(pool.freeCount(), 0u);
}

TEST_F(DataBufferPoolTest, AFailedCreationLogsAndKeepsAnEmptyEntryThatIsNeverLent) {
    QNL::DynamicVBPool pool("failing");
    QNL::RefPtr<QNL::DataBuffer> kept = pool.allocate(4, 16);
    pool.release(kept);
    QNL::RefPtr<QNL::DataBuffer> none = pool.allocate(0, 8); // no bytes: refused
    EXPECT_FALSE(none);
    EXPECT_TRUE(logHas("allocate VB(Pool[failing] ec=0, sz=8, free=1, used=0) FAILED!"));
    EXPECT_TRUE(logHas("Total 1 free elements"));
    EXPECT_TRUE(logHas("Total 0 used elements"));
    EXPECT_EQ(pool.usedCount(), 1u);
    // 2^28 elements of 16 bytes do not fit in 32 bits: refused, not the small free buffer lent.
    QNL::RefPtr<QNL::DataBuffer> huge = pool.allocate(1u << 28, 16);
    EXPECT_FALSE(huge);
    EXPECT_EQ(pool.freeCount(), 1u);
    pool.release(huge);
    EXPECT_EQ(pool.usedCount(), 1u);
    // Handing the empty result back drops the empty entry.
    pool.release(none);
    EXPECT_EQ(pool.usedCount(), 0u);
    EXPECT_EQ(pool.freeCount(), 1u);
    EXPECT_TRUE(pool.allocate(2, 16));
    EXPECT_EQ(pool.freeCount(), 0u);
    plat::testing::gfx::clearJournal();
}

TEST_F(DataBufferPoolTest, ReleasingABufferTwiceStops) {
    EXPECT_EXIT(
        {
            QNL::openLogFile();
            QNL::DynamicVBPool pool("twice");
            QNL::RefPtr<QNL::DataBuffer> buffer = pool.allocate(4, 16);
            QNL::RefPtr<QNL::DataBuffer> copy = buffer;
            pool.release(buffer);
            pool.release(copy);
        },
        ::testing::KilledBySignal(SIGABRT), "");
    EXPECT_TRUE(logHas("Buffer unknown in this cache"));
}

TEST_F(DataBufferPoolTest, ADestroyedPoolLetsTheSweepTakeItsBuffers) {
    QNL::Graphics& g = graphics();
    QNL::RefPtr<QNL::DataBuffer> borrowed;
    {
        QNL::DynamicVBPool pool("short-lived");
        pool.allocate(4, 16);
        borrowed = pool.allocate(8, 16);
        EXPECT_EQ(g.dataBuffers.count(), 2u);
    }
    // The buffer still held by its borrower stays.
    EXPECT_EQ(g.dataBuffers.count(), 1u);
    EXPECT_EQ(borrowed->refCount(), 2);
}

} // namespace
