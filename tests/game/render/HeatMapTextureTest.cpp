// The landscape's heat-map texture "TexHeatMap": values handed in from any thread, uploaded
// on the render thread, remade when the land size changes.
#include "tests/engine/render/DeviceTestSupport.h"

#include <game/render/Landscape.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

class HeatMapTextureTest : public devicetest::DeviceTest {
protected:
    // The texture's bytes, row by row, through a staging copy.
    std::vector<uint8_t> heatMapTextureBytes() {
        D3D11_TEXTURE2D_DESC desc{};
        QNL::landscapeHeatMap->getDesc(&desc);
        desc.Usage = D3D11_USAGE_STAGING;
        desc.BindFlags = 0;
        desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        ID3D11Texture2D* staging = nullptr;
        EXPECT_EQ(graphics().getD3DDevice()->CreateTexture2D(&desc, nullptr, &staging), S_OK);
        ID3D11DeviceContext* context = graphics().immediateContext;
        context->CopyResource(staging, QNL::landscapeHeatMap->getResource());
        D3D11_MAPPED_SUBRESOURCE mapped{};
        EXPECT_EQ(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped), S_OK);
        std::vector<uint8_t> bytes(size_t(desc.Width) * desc.Height);
        for (UINT y = 0; y < desc.Height; ++y)
            std::memcpy(&bytes[size_t(y) * desc.Width], static_cast<const uint8_t*>(mapped.pData) + y * mapped.RowPitch,
                        desc.Width);
        context->Unmap(staging, 0);
        staging->Release();
        return bytes;
    }
};

std::vector<uint8_t> heatMapRamp(size_t count, uint8_t start) {
    std::vector<uint8_t> values(count);
    for (size_t i = 0; i < count; ++i)
        values[i] = static_cast<uint8_t>(start + i * 3);
    return values;
}

TEST_F(HeatMapTextureTest, theLatestValuesAreUploadedOnceAndANewSizeRemakesTheTexture) {
    QNL::landscapeHeatMap.reset();
    QNL::updateHeatMapTexture(heatMapRamp(16, 1), 4);
    const std::vector<uint8_t> latest = heatMapRamp(16, 100);
    QNL::updateHeatMapTexture(latest, 4);
    ASSERT_TRUE(QNL::uploadHeatMapTexture(rd));
    ASSERT_TRUE(QNL::landscapeHeatMap);
    D3D11_TEXTURE2D_DESC made{};
    QNL::landscapeHeatMap->getDesc(&made);
    EXPECT_EQ(made.Width, 4u);
    EXPECT_EQ(made.Height, 4u);
    EXPECT_EQ(made.Format, DXGI_FORMAT_R8_UNORM);
    EXPECT_EQ(heatMapTextureBytes(), latest);
    EXPECT_FALSE(QNL::uploadHeatMapTexture(rd));

    // The same size keeps the texture and replaces its content.
    const QNL::RefPtr<QNL::Texture> first = QNL::landscapeHeatMap;
    const std::vector<uint8_t> next = heatMapRamp(16, 7);
    QNL::updateHeatMapTexture(next, 4);
    ASSERT_TRUE(QNL::uploadHeatMapTexture(rd));
    EXPECT_EQ(QNL::landscapeHeatMap.get(), first.get());
    EXPECT_EQ(heatMapTextureBytes(), next);

    // Too few values: the rest stays in the middle.
    QNL::updateHeatMapTexture({255, 0}, 8);
    ASSERT_TRUE(QNL::uploadHeatMapTexture(rd));
    EXPECT_NE(QNL::landscapeHeatMap.get(), first.get());
    std::vector<uint8_t> expected(64, 127);
    expected[0] = 255;
    expected[1] = 0;
    EXPECT_EQ(heatMapTextureBytes(), expected);

    QNL::releaseLandscapeTextures();
    EXPECT_FALSE(QNL::landscapeHeatMap);
}

} // namespace
