// The GUI renderer over a fresh graphics object: a 64 x 48 render target bound with its
// viewport, the default samplers, the shipped shader pack mounted; quads appended to
// geometry buffers and the target's pixels read back.
#pragma once

#include <engine/core/Log.h>
#include <engine/gui/Direct3D11GeometryBuffer.h>
#include <engine/gui/Direct3D11Renderer.h>
#include <engine/gui/Direct3D11Texture.h>
#include <engine/render/Graphics.h>
#include <engine/render/RenderDevice.h>
#include <engine/render/ResourceLock.h>
#include <plat/testing/gfx.h>
#include <plat/trove.h>

#include "tests/support/GuiTestSupport.h"
#include "tests/support/LogMessages.h"

#include <CEGUI/Vertex.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace guirender {

// RGBA bytes of a pixel as one little-endian word (red lowest).
constexpr uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | g << 8 | b << 16 | a << 24; }

// Two triangles over (left, top)-(right, bottom) with the whole texture and one ARGB colour.
inline void appendQuad(CEGUI::GeometryBuffer& buffer, float left, float top, float right, float bottom,
                       uint32_t argb = 0xFFFFFFFFu) {
    auto corner = [argb](float x, float y, float u, float v) {
        CEGUI::Vertex vertex;
        vertex.position = CEGUI::Vector3f(x, y, 0.0f);
        vertex.tex_coords = CEGUI::Vector2f(u, v);
        vertex.colour_val = CEGUI::Colour(argb);
        return vertex;
    };
    const CEGUI::Vertex vertices[6] = {corner(left, top, 0, 0),     corner(right, top, 1, 0),
                                       corner(left, bottom, 0, 1),  corner(right, top, 1, 0),
                                       corner(right, bottom, 1, 1), corner(left, bottom, 0, 1)};
    buffer.appendGeometry(vertices, 6);
}

class GuiRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QNL::openLogFile());
        // These tests run the renderer alone: a GUI an earlier test started goes first.
        GUI::Manager::getInstance()->shutdown();
        guitest::viewTarget() = nullptr;
        QNL::Graphics::destroyInstance();
        plat::testing::gfx::setLatency(1);
        guitest::mountShaders();
        graphics = QNL::Graphics::getInstance();
        ASSERT_TRUE(graphics->hasDevice());
        rd = graphics->getRenderDevice(0).get();
        target = graphics->CreateRenderTarget(64, 48, DXGI_FORMAT_R8G8B8A8_UNORM);
        ASSERT_TRUE(target);
        rd->setRenderTarget(target);
        rd->clearTexture(target, D3DXVECTOR4(0, 0, 0, 1));
        rd->setDefaultSamplers();
        renderer = &QNL_CEGUI::Direct3D11Renderer::create();
    }

    void TearDown() override {
        if (renderer)
            QNL_CEGUI::Direct3D11Renderer::destroy(*renderer);
        renderer = nullptr;
        target = nullptr;
        QNL::Graphics::destroyInstance();
    }

    // A registered texture of width x height RGBA pixels (red lowest byte).
    QNL_CEGUI::Direct3D11Texture& texture(const char* name, uint32_t width, uint32_t height,
                                          const std::vector<uint32_t>& pixels) {
        CEGUI::Texture& made = renderer->createTexture(name);
        made.loadFromMemory(pixels.data(), CEGUI::Sizef(float(width), float(height)), CEGUI::Texture::PF_RGBA);
        return static_cast<QNL_CEGUI::Direct3D11Texture&>(made);
    }

    // The pixels of a 2D texture, rows packed.
    std::vector<uint32_t> pixelsOf(ID3D11Resource* resource) { return guitest::readPixels(rd, resource); }

    uint32_t pixel(const std::vector<uint32_t>& pixels, int x, int y, int width = 64) {
        return pixels[size_t(y) * width + x];
    }

    QNL::Graphics* graphics = nullptr;
    QNL::RenderDevice* rd = nullptr;
    QNL::RefPtr<QNL::Texture> target;
    QNL_CEGUI::Direct3D11Renderer* renderer = nullptr;
};

} // namespace guirender
