// The renderer's texture registry and its GUI textures: creation from sizes, memory and
// files (a file that cannot be loaded throws and registers nothing), pixel formats, blits
// and engine textures put into GUI textures.
#include "tests/engine/gui/GuiRendererTestSupport.h"

#include <engine/gui/CEGUI_Trove_ResourceProvider.h>
#include <plat/testing/vfs.h>

#include <CEGUI/Exceptions.h>
#include <CEGUI/CEGUI.h>
#include <CEGUI/ImageCodec.h>
#include <CEGUI/System.h>

#include <filesystem>
#include <string>
#include <utility>

using namespace guirender;

namespace {

template <class Exception, class Call> std::string guitexMessage(Call&& call) {
    try {
        call();
    } catch (const Exception& error) {
        return error.getMessage().c_str();
    }
    return "(nothing thrown)";
}

D3D11_TEXTURE2D_DESC guitexDescription(const QNL_CEGUI::Direct3D11Texture& texture) {
    D3D11_TEXTURE2D_DESC description{};
    if (texture.getDirect3DTexture())
        texture.getDirect3DTexture()->GetDesc(&description);
    return description;
}

TEST_F(GuiRendererTest, registryRefusesDuplicatesReportsUnknownNamesAndIgnoresUnknownDestroys) {
    CEGUI::Texture& first = renderer->createTexture("icons");
    EXPECT_TRUE(renderer->isTextureDefined("icons"));
    EXPECT_EQ(&renderer->getTexture("icons"), &first);
    EXPECT_EQ(guitexMessage<CEGUI::AlreadyExistsException>([&] { renderer->createTexture("icons", CEGUI::Sizef(4, 4)); }),
              "[Direct3D11Renderer] Texture already exists: icons");
    EXPECT_EQ(&renderer->getTexture("icons"), &first);
    EXPECT_EQ(first.getSize(), CEGUI::Sizef(0, 0)); // untouched
    EXPECT_EQ(guitexMessage<CEGUI::UnknownObjectException>([&] { renderer->getTexture("maps"); }),
              "Texture does not exist: maps");

    renderer->destroyTexture("maps");
    renderer->destroyTexture(first);
    EXPECT_FALSE(renderer->isTextureDefined("icons"));

    EXPECT_EQ(renderer->getMaxTextureSize(), 8192u);
    EXPECT_EQ(renderer->getDisplayDPI(), CEGUI::Vector2f(96, 96));
    EXPECT_EQ(renderer->getIdentifierString(), "QNL::Direct3D11Renderer");
    EXPECT_EQ(renderer->getDisplaySize(), CEGUI::Sizef(64, 48));
    EXPECT_GE(renderer->getTextureSlot(), 0);
}

TEST_F(GuiRendererTest, sizedTexturesTruncateTheirSizeAndKeepTheRequestedDataSize) {
    auto& sized = static_cast<QNL_CEGUI::Direct3D11Texture&>(renderer->createTexture("page", CEGUI::Sizef(100.7f, 50.2f)));
    EXPECT_EQ(sized.getSize(), CEGUI::Sizef(100, 50));
    EXPECT_EQ(sized.getOriginalDataSize(), CEGUI::Sizef(100.7f, 50.2f));
    EXPECT_FLOAT_EQ(sized.getTexelScaling().d_x, 1.0f / 100);
    EXPECT_EQ(guitexDescription(sized).Format, DXGI_FORMAT_R8G8B8A8_UNORM);
    EXPECT_NE(sized.getShaderView(), nullptr);
}

TEST_F(GuiRendererTest, memoryFormatsBecomeTheirDeviceFormatsAndUnsupportedOnesKeepTheContents) {
    auto& made = static_cast<QNL_CEGUI::Direct3D11Texture&>(renderer->createTexture("made"));
    // 3 x 2 RGB: expanded with alpha 255, sampled as sRGB.
    const uint8_t rgb[18] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    made.loadFromMemory(rgb, CEGUI::Sizef(3, 2), CEGUI::Texture::PF_RGB);
    EXPECT_EQ(guitexDescription(made).Format, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB);
    std::vector<uint32_t> stored = pixelsOf(made.getDirect3DTexture());
    ASSERT_EQ(stored.size(), 6u);
    EXPECT_EQ(stored[0], rgba(1, 2, 3, 255));
    EXPECT_EQ(stored[5], rgba(16, 17, 18, 255));

    const struct {
        CEGUI::Texture::PixelFormat format;
        DXGI_FORMAT expected;
    } blocks[] = {{CEGUI::Texture::PF_RGBA_DXT1, DXGI_FORMAT_BC1_UNORM},
                  {CEGUI::Texture::PF_RGBA_DXT3, DXGI_FORMAT_BC2_UNORM},
                  {CEGUI::Texture::PF_RGBA_DXT5, DXGI_FORMAT_BC3_UNORM}};
    const std::vector<uint8_t> blockData(16 * 2 * 2, 0x5A); // 8 x 8 pixels of 16-byte blocks
    for (const auto& block : blocks) {
        made.loadFromMemory(blockData.data(), CEGUI::Sizef(8, 8), block.format);
        EXPECT_EQ(guitexDescription(made).Format, block.expected) << block.format;
        EXPECT_TRUE(made.isPixelFormatSupported(block.format));
    }

    made.loadFromMemory(rgb, CEGUI::Sizef(3, 2), CEGUI::Texture::PF_RGB);
    ID3D11Texture2D* before = made.getDirect3DTexture();
    for (CEGUI::Texture::PixelFormat refused : {CEGUI::Texture::PF_RGB_565, CEGUI::Texture::PF_RGBA_4444,
                                                CEGUI::Texture::PF_PVRTC2, CEGUI::Texture::PF_PVRTC4,
                                                CEGUI::Texture::PF_RGB_DXT1}) {
        EXPECT_FALSE(made.isPixelFormatSupported(refused));
        EXPECT_EQ(guitexMessage<CEGUI::InvalidRequestException>(
                      [&] { made.loadFromMemory(rgb, CEGUI::Sizef(3, 2), refused); }),
                  "Data was supplied in an unsupported pixel format.");
        EXPECT_EQ(made.getDirect3DTexture(), before);
        EXPECT_EQ(made.getSize(), CEGUI::Sizef(3, 2));
    }
}

TEST_F(GuiRendererTest, blitsSwapRedAndBlueBothWaysAndEmptyTexturesIgnoreThem) {
    auto& sized = static_cast<QNL_CEGUI::Direct3D11Texture&>(renderer->createTexture("page", CEGUI::Sizef(4, 4)));
    const uint32_t word = 0x11223344u; // alpha 11, red 22, green 33, blue 44
    sized.blitFromMemory(&word, CEGUI::Rectf(1, 2, 2, 3));
    const std::vector<uint32_t> stored = pixelsOf(sized.getDirect3DTexture());
    EXPECT_EQ(stored[2 * 4 + 1], rgba(0x22, 0x33, 0x44, 0x11));
    std::vector<uint32_t> back(16, 0);
    sized.blitToMemory(back.data());
    EXPECT_EQ(back[2 * 4 + 1], word);

    auto& empty = static_cast<QNL_CEGUI::Direct3D11Texture&>(renderer->createTexture("empty"));
    uint32_t untouched = 7;
    EXPECT_NO_THROW(empty.blitFromMemory(&word, CEGUI::Rectf(0, 0, 1, 1)));
    EXPECT_NO_THROW(empty.blitToMemory(&untouched));
    EXPECT_EQ(untouched, 7u);
}

TEST_F(GuiRendererTest, anEngineTextureSetTwiceIsHeldOnceAndNoneEmptiesTheGuiTexture) {
    QNL::RefPtr<QNL::Texture> engine = graphics->CreateRenderTarget(20, 10, DXGI_FORMAT_R8G8B8A8_UNORM);
    auto* d3d = static_cast<ID3D11Texture2D*>(engine->getResource());
    auto& shown = static_cast<QNL_CEGUI::Direct3D11Texture&>(renderer->createTexture("map"));
    d3d->AddRef();
    const ULONG alone = d3d->Release();
    shown.setDirect3DTexture(d3d);
    d3d->AddRef();
    const ULONG once = d3d->Release();
    EXPECT_GT(once, alone);
    shown.setDirect3DTexture(d3d); // the same texture: no second reference, a fresh view
    d3d->AddRef();
    EXPECT_EQ(d3d->Release(), once);
    EXPECT_EQ(shown.getSize(), CEGUI::Sizef(20, 10));
    EXPECT_EQ(shown.getOriginalDataSize(), CEGUI::Sizef(20, 10));
    EXPECT_NE(shown.getShaderView(), nullptr);

    shown.setDirect3DTexture(nullptr);
    EXPECT_EQ(shown.getShaderView(), nullptr);
    EXPECT_EQ(shown.getSize(), CEGUI::Sizef(0, 0));
    d3d->AddRef();
    EXPECT_EQ(d3d->Release(), alone);
}

// The GUI library started on the renderer with the engine's resource provider, for file
// loads through its image codec.
class GuiRendererFileTest : public GuiRendererTest {
protected:
    void SetUp() override {
        GuiRendererTest::SetUp();
        ASSERT_FALSE(CEGUI::System::getSingletonPtr());
        CEGUI::System::create(*renderer, &provider, nullptr, nullptr, nullptr, "", "CEGUI.log");
    }
    void TearDown() override {
        CEGUI::System::destroy();
        GuiRendererTest::TearDown();
    }
    QNL::CEGUI_Trove_ResourceProvider provider;
};

TEST_F(GuiRendererFileTest, aFileTextureIsDecodedAndAFileThatCannotBeLoadedThrowsAndRegistersNothing) {
    // A 2 x 2 PNG: red, green / blue, half-transparent white.
    const std::string png(
        "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x02\x08\x06\x00"
        "\x00\x00\x72\xb6\x0d\x24\x00\x00\x00\x13\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\xf0\x1f\x0c\x81\x34\x08\x34"
        "\x00\x00\x49\x49\x09\x78\x28\xa0\xdb\x77\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
        76);
    plat::testing::vfs::writePack("guitex.pak", {{"ok.png", png}, {"broken.png", png.substr(0, 40)}});
    int checksum = 0;
    ASSERT_EQ(Trove::get()->AddFolder(L"guitex.pak", L"guitex", checksum), TROVE_OK);

    auto& loaded = static_cast<QNL_CEGUI::Direct3D11Texture&>(renderer->createTexture("ok", "ok.png", "guitex"));
    EXPECT_EQ(loaded.getSize(), CEGUI::Sizef(2, 2));
    EXPECT_EQ(loaded.getOriginalDataSize(), CEGUI::Sizef(2, 2));
    EXPECT_EQ(guitexDescription(loaded).Format, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB);
    uint32_t words[4] = {};
    loaded.blitToMemory(words);
    EXPECT_EQ(words[0], 0xFFFF0000u);
    EXPECT_EQ(words[1], 0xFF00FF00u);
    EXPECT_EQ(words[2], 0xFF0000FFu);

    const CEGUI::String codec = CEGUI::System::getSingleton().getImageCodec().getIdentifierString();
    for (const char* file : {"missing.png", "broken.png"}) {
        const std::string message = guitexMessage<CEGUI::RendererException>(
            [&] { renderer->createTexture(file, file, "guitex"); });
        EXPECT_EQ(message, std::string(codec.c_str()) + " failed to load image '" + file + "'.");
        EXPECT_FALSE(renderer->isTextureDefined(file));
    }
    EXPECT_TRUE(testsupport::logHas("file [guitex/missing.png] NOT FOUND!"));
}

TEST_F(GuiRendererTest, fileLoadsWithoutTheGuiLibraryAreRefused) {
    EXPECT_EQ(guitexMessage<CEGUI::RendererException>([&] { renderer->createTexture("x", "x.png", ""); }),
              "CEGUI::System object has not been created!");
    EXPECT_FALSE(renderer->isTextureDefined("x"));
}

} // namespace

namespace {

TEST_F(GuiRendererFileTest, aWindowOfTheShippedLookIsDrawnInsideItsAreaOnly) {
    static bool guitexGuiMounted = false;
    if (!guitexGuiMounted) {
        std::filesystem::copy_file(BRK_PACKS_DIR "/gui.pak", "gui.pak",
                                   std::filesystem::copy_options::overwrite_existing);
        int checksum = 0;
        ASSERT_EQ(Trove::get()->AddFolder(L"gui.pak", L"GUI", checksum), TROVE_OK);
        guitexGuiMounted = true;
    }
    CEGUI::SchemeManager::getSingleton().createFromFile("GUI/bkm.scheme", "", CEGUI::XREA_RETURN);
    CEGUI::WindowManager& windows = CEGUI::WindowManager::getSingleton();
    CEGUI::Window* root = windows.createWindow("DefaultWindow", "guitexRoot");
    CEGUI::Window* button = windows.createWindow("GameSkin1/Button", "guitexButton");
    button->setArea(CEGUI::URect(CEGUI::UDim(0, 8), CEGUI::UDim(0, 8), CEGUI::UDim(0, 56), CEGUI::UDim(0, 40)));
    root->addChild(button);
    CEGUI::GUIContext& context = CEGUI::System::getSingleton().getDefaultGUIContext();
    context.setRootWindow(root);

    renderer->beginRendering();
    context.draw();
    renderer->endRendering();
    EXPECT_GT(renderer->getGeometryBufferCount(), 0u);
    EXPECT_TRUE(renderer->isTextureDefined("GameSkin1"));

    const std::vector<uint32_t> pixels = pixelsOf(target->getResource());
    const uint32_t black = rgba(0, 0, 0, 255);
    EXPECT_NE(pixel(pixels, 32, 24), black);
    for (const auto& outside : {std::pair<int, int>{3, 3}, {60, 24}, {32, 44}, {4, 24}})
        EXPECT_EQ(pixel(pixels, outside.first, outside.second), black) << outside.first << "," << outside.second;
    windows.destroyWindow(root);
}

} // namespace
