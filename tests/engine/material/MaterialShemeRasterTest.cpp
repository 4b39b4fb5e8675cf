// A scheme's cull mode takes its rasterizer state from Graphics, shared per description.
#include "tests/engine/render/RenderTestSupport.h"

#include <engine/material/MaterialSheme.h>

#include <gtest/gtest.h>

using namespace QNL;

namespace {

class MaterialShemeRaster : public rendertest::RenderTest {};

TEST_F(MaterialShemeRaster, cullModesTakeSharedRasterStatesFromGraphics) {
    graphics();
    MaterialSheme first;
    MaterialSheme second;
    ASSERT_TRUE(first.m_rasterState);
    EXPECT_EQ(first.m_rasterState, second.m_rasterState);
    EXPECT_NE(first.m_rasterState->get(), nullptr);
    const struct {
        int mode;
        D3D11_CULL_MODE cull;
    } cases[] = {{2, D3D11_CULL_FRONT}, {0, D3D11_CULL_NONE}, {7, D3D11_CULL_NONE}, {1, D3D11_CULL_BACK}};
    for (const auto& c : cases) {
        first.SetCullMode(c.mode);
        ASSERT_TRUE(first.m_rasterState);
        const D3D11_RASTERIZER_DESC& desc = first.m_rasterState->getDescription();
        EXPECT_EQ(desc.CullMode, c.cull) << c.mode;
        EXPECT_EQ(desc.FillMode, D3D11_FILL_SOLID);
        EXPECT_FALSE(desc.FrontCounterClockwise);
        EXPECT_TRUE(desc.DepthClipEnable);
        EXPECT_EQ(first.m_rasterState == second.m_rasterState, c.cull == D3D11_CULL_BACK) << c.mode;
    }
}

} // namespace
