#include "RenderTestSupport.h"

#include <engine/render/ConstantBufferPool.h>
#include <engine/render/DataBuffer.h>

#include <cstdint>

namespace {

using rendertest::logHas;

class RenderFaultsTest : public rendertest::RenderTest {};

TEST_F(RenderFaultsTest, AConstantBufferRequestBeyond32BitsIsRefusedNotMadeAtTheWrappedSize) {
    QNL::ConstantBufferPool pool("wide CB");
    // 0x10000001 x 16 bytes wraps to 16 in 32 bits.
    QNL::RefPtr<QNL::DataBuffer> huge = pool.allocate(0x10000001u, 16);
    EXPECT_FALSE(huge);
    EXPECT_TRUE(logHas("allocate CB(Pool[wide CB] ec=268435457, sz=16, free=0, used=0) FAILED!"));
    pool.release(huge);
    QNL::RefPtr<QNL::DataBuffer> small = pool.allocate(1, 16);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->description().ByteWidth, 16u);
    // The refused creation wrote its line to the device journal.
    plat::testing::gfx::clearJournal();
}

} // namespace
