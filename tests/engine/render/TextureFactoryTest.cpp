#include "RenderTestSupport.h"

#include <engine/core/Log.h>
#include <engine/render/Texture.h>

#include <plat/d3d11.h>

#include <csignal>
#include <string>

namespace {

using rendertest::logHas;

class TextureFactoryTest : public rendertest::RenderTest {
protected:
    static D3D11_TEXTURE2D_DESC description2D(UINT width, UINT height, UINT arraySize, DXGI_FORMAT format,
                                              UINT bind, UINT mips = 1) {
        return D3D11_TEXTURE2D_DESC{width, height, mips, arraySize, format, {1, 0}, D3D11_USAGE_DEFAULT, bind, 0, 0};
    }

    static D3D11_SHADER_RESOURCE_VIEW_DESC viewOf(const QNL::Texture& texture) {
        D3D11_SHADER_RESOURCE_VIEW_DESC view{};
        EXPECT_TRUE(texture.getShaderView());
        if (texture.getShaderView())
            texture.getShaderView()->GetDesc(&view);
        return view;
    }
};

TEST_F(TextureFactoryTest, UnorderedAccessMakesRGBA8ResourcesTypelessWhileViewsKeepTheFormat) {
    const struct {
        DXGI_FORMAT requested;
        UINT bind;
        DXGI_FORMAT resource;
    } cases[] = {
        {DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_UNORDERED_ACCESS,
         DXGI_FORMAT_R8G8B8A8_TYPELESS},
        {DXGI_FORMAT_R8G8B8A8_UINT, D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_UNORDERED_ACCESS,
         DXGI_FORMAT_R8G8B8A8_TYPELESS},
        // The device refuses an sRGB resource for unordered access: typeless, the views sRGB.
        {DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_UNORDERED_ACCESS,
         DXGI_FORMAT_R8G8B8A8_TYPELESS},
        {DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_SHADER_RESOURCE, DXGI_FORMAT_R8G8B8A8_UNORM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.requested);
        QNL::RefPtr<QNL::Texture> texture = graphics().CreateTexture(description2D(16, 16, 1, c.requested, c.bind), nullptr);
        ASSERT_TRUE(texture);
        D3D11_TEXTURE2D_DESC made{};
        static_cast<ID3D11Texture2D*>(texture->getResource())->GetDesc(&made);
        EXPECT_EQ(made.Format, c.resource);
        EXPECT_EQ(texture->getViewFormat(), static_cast<uint32_t>(c.requested));
        EXPECT_EQ(viewOf(*texture).Format, c.requested);
    }
    EXPECT_EQ(graphics().textures.count(), 4u);
}

TEST_F(TextureFactoryTest, ViewDimensionFollowsTheArraySize) {
    // Six slices without the cube flag are an ordinary array: a cube view of them would be
    // refused and leave the texture without a view.
    const struct {
        UINT arraySize;
        UINT misc;
        D3D11_SRV_DIMENSION dimension;
    } cases[] = {{1, 0, D3D11_SRV_DIMENSION_TEXTURE2D},
                 {6, D3D11_RESOURCE_MISC_TEXTURECUBE, D3D11_SRV_DIMENSION_TEXTURECUBE},
                 {6, 0, D3D11_SRV_DIMENSION_TEXTURE2DARRAY},
                 {2, 0, D3D11_SRV_DIMENSION_TEXTURE2DARRAY}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arraySize);
        D3D11_TEXTURE2D_DESC desc =
            description2D(8, 8, c.arraySize, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_SHADER_RESOURCE, 2);
        desc.MiscFlags = c.misc;
        QNL::RefPtr<QNL::Texture> texture = graphics().CreateTexture(desc, nullptr);
        ASSERT_TRUE(texture);
        const D3D11_SHADER_RESOURCE_VIEW_DESC view = viewOf(*texture);
        EXPECT_EQ(view.ViewDimension, c.dimension);
        if (c.dimension == D3D11_SRV_DIMENSION_TEXTURE2DARRAY) {
            EXPECT_EQ(view.Texture2DArray.ArraySize, c.arraySize);
            EXPECT_EQ(view.Texture2DArray.FirstArraySlice, 0u);
            EXPECT_EQ(view.Texture2DArray.MipLevels, 2u);
        } else {
            EXPECT_EQ(view.Texture2D.MipLevels, 2u);
        }
    }
}

TEST_F(TextureFactoryTest, DepthStyleFormatsAreViewedThroughTheirReadableFormat) {
    QNL::Graphics& g = graphics();
    const struct {
        DXGI_FORMAT resource;
        uint32_t requested;
        DXGI_FORMAT view;
    } cases[] = {
        {DXGI_FORMAT_R24G8_TYPELESS, 0, DXGI_FORMAT_R24_UNORM_X8_TYPELESS},
        {DXGI_FORMAT_R32_TYPELESS, DXGI_FORMAT_R32_TYPELESS, DXGI_FORMAT_R32_FLOAT},
        {DXGI_FORMAT_R16_TYPELESS, 0, DXGI_FORMAT_R16_FLOAT},
        {DXGI_FORMAT_R8G8B8A8_TYPELESS, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.resource);
        D3D11_TEXTURE2D_DESC desc = description2D(8, 8, 1, c.resource, D3D11_BIND_SHADER_RESOURCE);
        ID3D11Texture2D* texture = nullptr;
        ASSERT_EQ(g.d3dDevice->CreateTexture2D(&desc, nullptr, &texture), S_OK);
        ID3D11ShaderResourceView* view = g.CreateShaderView(texture, c.requested);
        ASSERT_TRUE(view);
        D3D11_SHADER_RESOURCE_VIEW_DESC made{};
        view->GetDesc(&made);
        EXPECT_EQ(made.Format, c.view);
        view->Release();
        texture->Release();
    }
}

TEST_F(TextureFactoryTest, ABufferGetsNoViewAndNoLogLine) {
    QNL::RefPtr<QNL::DataBuffer> buffer = graphics().CreateConstantBuffer(16);
    ASSERT_TRUE(QNL::openLogFile());
    EXPECT_EQ(graphics().CreateShaderView(buffer->get(), 0), nullptr);
    EXPECT_TRUE(testsupport::logMessages().empty());
}

TEST_F(TextureFactoryTest, NullResourceStops) {
    EXPECT_EXIT(
        {
            QNL::openLogFile();
            QNL::Graphics::getInstance()->CreateShaderView(nullptr, 0);
        },
        ::testing::KilledBySignal(SIGABRT), "");
    EXPECT_TRUE(logHas("NULL resource. CreateShaderView FAAILED!"));
}

TEST_F(TextureFactoryTest, RenderTargetHasOneMipTheThreeBindsAndItsName) {
    QNL::RefPtr<QNL::Texture> target =
        graphics().CreateRenderTarget(2048, 2048, DXGI_FORMAT_R16G16B16A16_FLOAT);
    ASSERT_TRUE(target);
    D3D11_TEXTURE2D_DESC made{};
    static_cast<ID3D11Texture2D*>(target->getResource())->GetDesc(&made);
    EXPECT_EQ(made.MipLevels, 1u);
    EXPECT_EQ(made.ArraySize, 1u);
    EXPECT_EQ(made.BindFlags, 0xA8u);
    EXPECT_EQ(made.Format, DXGI_FORMAT_R16G16B16A16_FLOAT);
    EXPECT_EQ(target->getName(), L"Render target 2048x2048 format:DXGI_FORMAT_R16G16B16A16_FLOAT");
    EXPECT_TRUE(target->getRenderTargetView());
    EXPECT_TRUE(target->getShaderView());
    // The unordered-access view is made on the first request.
    EXPECT_FALSE(target->getUnorderedAccessView());
    EXPECT_TRUE(target->getUAV());
    EXPECT_EQ(target->getUAV(), target->getUnorderedAccessView());
    EXPECT_EQ(target->getViewFormat(), 0u);
    EXPECT_EQ(graphics().textures.count(), 1u);
    // The check view is not kept.
    EXPECT_EQ(plat::testing::gfx::liveObjects("ID3D11RenderTargetView"), 1);
}

TEST_F(TextureFactoryTest, RefusedTexturesLogAndRegisterNothing) {
    QNL::Graphics& g = graphics();
    EXPECT_FALSE(g.CreateTexture(description2D(0, 16, 1, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_SHADER_RESOURCE), nullptr));
    EXPECT_TRUE(logHas("CreateTexture(2D, 0x16 mips: 1, fmt:DXGI_FORMAT_R8G8B8A8_UNORM) FAILED!"));
    EXPECT_FALSE(g.CreateRenderTarget(0, 64, DXGI_FORMAT_R8G8B8A8_UNORM));
    EXPECT_TRUE(logHas("CreateRenderTarget [0x64 format:DXGI_FORMAT_R8G8B8A8_UNORM] failed!"));
    EXPECT_EQ(g.textures.count(), 0u);
    EXPECT_EQ(QNL::Texture::liveCount(), 0);
}

TEST_F(TextureFactoryTest, ARefusedUnorderedAccessViewIsLoggedAndItsCodeReturned) {
    QNL::RefPtr<QNL::Texture> texture = graphics().CreateTexture(
        description2D(8, 8, 1, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_SHADER_RESOURCE), nullptr);
    ASSERT_TRUE(texture);
    D3D11_UNORDERED_ACCESS_VIEW_DESC description{};
    description.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    description.ViewDimension = D3D11_UAV_DIMENSION_TEXTURE2D;
    ID3D11UnorderedAccessView* view = nullptr;
    const HRESULT result = graphics().CreateUnorderedAccessView(texture->getResource(), &description, &view);
    EXPECT_TRUE(FAILED(result));
    EXPECT_EQ(view, nullptr);
    EXPECT_TRUE(logHas("CreateUnorderedAccessView FAILED!"));
}

TEST_F(TextureFactoryTest, WrappedTextureNamesItselfAfterItsAddress) {
    D3D11_TEXTURE2D_DESC desc = description2D(4, 4, 1, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_SHADER_RESOURCE);
    QNL::RefPtr<QNL::Texture> texture = graphics().CreateTexture(desc, nullptr);
    ASSERT_TRUE(texture);
    // The address as the log prints a pointer.
    QNL::LogStream address;
    address << static_cast<const void*>(texture.get());
    const std::string expected = "created_texture2D_0x" + address.raw().str();
    EXPECT_EQ(texture->getName(), std::wstring(expected.begin(), expected.end()));
    EXPECT_TRUE(texture->isLoaded());
}

constexpr HRESULT textureCallMissing = static_cast<HRESULT>(0x80004001u);

TEST_F(TextureFactoryTest, VolumeTexturesIgnoreTheRequestedViewFormat) {
    QNL::Graphics& g = graphics();
    D3D11_TEXTURE3D_DESC desc{};
    desc.Width = 8;
    desc.Height = 8;
    desc.Depth = 4;
    desc.MipLevels = 1;
    desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    ID3D11Texture3D* probe = nullptr;
    if (g.d3dDevice->CreateTexture3D(&desc, nullptr, &probe) == textureCallMissing)
        GTEST_SKIP() << "the device does not make volume textures yet";
    if (probe)
        probe->Release();
    QNL::RefPtr<QNL::Texture> texture = g.CreateTexture(desc);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->getDimension(), D3D11_RESOURCE_DIMENSION_TEXTURE3D);
    EXPECT_EQ(texture->getName().rfind(L"created_texture3D_0x", 0), 0u);
    ID3D11ShaderResourceView* view = g.CreateShaderView(texture->getResource(), DXGI_FORMAT_R32_FLOAT);
    ASSERT_TRUE(view);
    D3D11_SHADER_RESOURCE_VIEW_DESC made{};
    view->GetDesc(&made);
    EXPECT_EQ(made.Format, DXGI_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(made.ViewDimension, D3D11_SRV_DIMENSION_TEXTURE3D);
    view->Release();

    desc.Width = 0;
    EXPECT_FALSE(g.CreateTexture(desc));
    EXPECT_TRUE(testsupport::logContains("CreateTexture(3D) failed errorCode=-"));
    EXPECT_EQ(g.textures.count(), 1u);
}

TEST_F(TextureFactoryTest, LineTexturesUseTheirOwnFormatForTypelessRequests) {
    QNL::Graphics& g = graphics();
    const struct {
        DXGI_FORMAT resource;
        uint32_t requested;
        DXGI_FORMAT view;
    } cases[] = {
        {DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_R32_TYPELESS, DXGI_FORMAT_R8G8B8A8_UNORM},
        {DXGI_FORMAT_R32_TYPELESS, 0, DXGI_FORMAT_R32_FLOAT},
        {DXGI_FORMAT_R8G8B8A8_TYPELESS, DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_R8G8B8A8_UNORM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.resource);
        D3D11_TEXTURE1D_DESC desc{};
        desc.Width = 16;
        desc.MipLevels = 1;
        desc.ArraySize = 1;
        desc.Format = c.resource;
        desc.Usage = D3D11_USAGE_DEFAULT;
        desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
        ID3D11Texture1D* texture = nullptr;
        const HRESULT created = g.d3dDevice->CreateTexture1D(&desc, nullptr, &texture);
        if (created == textureCallMissing)
            GTEST_SKIP() << "the device does not make 1D textures yet";
        ASSERT_EQ(created, S_OK);
        ID3D11ShaderResourceView* view = g.CreateShaderView(texture, c.requested);
        ASSERT_TRUE(view);
        D3D11_SHADER_RESOURCE_VIEW_DESC made{};
        view->GetDesc(&made);
        EXPECT_EQ(made.Format, c.view);
        EXPECT_EQ(made.ViewDimension, D3D11_SRV_DIMENSION_TEXTURE1D);
        view->Release();
        texture->Release();
    }
}

} // namespace
