// A device with a view of a given size and the game's render states and targets made on it,
// all released after the test.
#pragma once

#include "tests/engine/render/RenderTestSupport.h"

#include <game/app/Brackenmoor.h>
#include <game/render/RenderStates.h>
#include <game/render/RenderTargets.h>
#include <game/render/WorldRenderer.h>

#include <engine/render/RenderView.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace rendertest {

class TargetsViewTest : public RenderTest {
protected:
    void openTargetsView(int width, int height) {
        openWindow(width, height);
        device()->init();
        device()->setDefaultSamplers();
        QNL::renderView = graphics().createView(window, width, height);
        ASSERT_TRUE(QNL::renderView);
        QNL::createRenderStates();
        QNL::createRenderTargets();
        ASSERT_TRUE(QNL::renderTargets.RTResult);
    }
    void TearDown() override {
        QNL::releaseRenderTargets();
        QNL::releaseRender();
        QNL::renderView.reset();
        RenderTest::TearDown();
    }
    ID3D11DeviceContext* context() { return graphics().immediateContext; }
    // A texture's subresource 0 as rows of bytes of texelBytes each (0: the rows as mapped,
    // their pitch included).
    std::vector<uint8_t> readBytes(ID3D11Resource* resource, UINT texelBytes, UINT* width = nullptr) {
        D3D11_TEXTURE2D_DESC description{};
        static_cast<ID3D11Texture2D*>(resource)->GetDesc(&description);
        description.Usage = D3D11_USAGE_STAGING;
        description.BindFlags = 0;
        description.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        description.MiscFlags = 0;
        ID3D11Texture2D* staging = nullptr;
        EXPECT_EQ(graphics().getD3DDevice()->CreateTexture2D(&description, nullptr, &staging), S_OK);
        std::vector<uint8_t> bytes;
        if (!staging)
            return bytes;
        context()->CopyResource(staging, resource);
        D3D11_MAPPED_SUBRESOURCE mapped{};
        EXPECT_EQ(context()->Map(staging, 0, D3D11_MAP_READ, 0, &mapped), S_OK);
        const size_t row = texelBytes ? size_t(description.Width) * texelBytes : mapped.RowPitch;
        bytes.resize(row * description.Height);
        for (UINT y = 0; y < description.Height; ++y)
            std::memcpy(&bytes[y * row], static_cast<const uint8_t*>(mapped.pData) + size_t(y) * mapped.RowPitch,
                        row);
        context()->Unmap(staging, 0);
        staging->Release();
        if (width)
            *width = description.Width;
        return bytes;
    }
};

} // namespace rendertest
