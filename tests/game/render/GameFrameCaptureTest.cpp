// The game's own in-game frame draws the terrain and the buildings of the map into the
// G-buffer: their models through the main view's render queue (culled by the map's jobs, one
// per worker, sorted four ways, drawn as instanced runs) over their ground patches, which lie
// on the terrain by the height texture; the selected object marks the stencil; while it rains
// the occlusion map is drawn from above. Read back headless.
#include "plat/testing/copies.h"
#include "plat/testing/gfx.h"
#include "tests/engine/render/TexelBoxReadBack.h"
#include "tests/game/app/WindowTestSupport.h"
#include "tests/support/CaptureTestSupport.h"
#include "tests/support/CapturedFrames.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/InGameFrameSupport.h"
#include "tests/support/SceneDoubles.h"

#include <game/app/BloomConfig.h>
#include <game/app/RenderDetails.h>
#include <game/app/UserSettings.h>
#include <game/buildings/Building.h>
#include <game/buildings/BuildingGround.h>
#include <game/config/BuildingConfig.h>
#include <game/config/GameConfig.h>
#include <game/frame/FrameRender.h>
#include <game/frame/FrameShadows.h>
#include <game/frame/FrameTail.h>
#include <game/frame/FrameUpdate.h>
#include <game/frame/GameFlow.h>
#include <game/input/CameraManager.h>
#include <game/map/GameMap.h>
#include <game/render/AmbientOcclusionPass.h>
#include <game/render/Landscape.h>
#include <game/render/RenderJobs.h>
#include <game/render/RenderStates.h>
#include <game/render/RenderTargets.h>
#include <game/render/ShadowCascades.h>
#include <game/render/WorldRenderer.h>
#include <game/terrain/HeightMap.h>
#include <game/ui/WindowOptions.h>
#include <game/world/Game.h>
#include <game/world/GameTime.h>

#include <engine/jobs/AsyncJobWaitDepedencies.h>
#include <engine/jobs/TaskManager.h>
#include <engine/post/PostEffectBloom.h>
#include <engine/post/PostEffectColorGrading.h>
#include <engine/post/PostEffectHDR.h>
#include <engine/render/Graphics.h>
#include <engine/render/HardwareQuery.h>
#include <engine/render/RenderDevice.h>
#include <engine/scene/Camera.h>
#include <engine/scene/PrefabManager.h>
#include <engine/scene/RenderQueuePool.h>
#include <engine/scene/SceneCulling.h>
#include <engine/scene/Sky.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// The frames' window, much smaller than the game's first window: the view is its client area.
constexpr int frameWidth = 512, frameHeight = 288;
constexpr uint32_t frameLand = 64;
constexpr float frameGround = 1.0f;
const wchar_t* const frameHousePrefab = L"models/framehouse.prefab";

// A one-level DDS texture of 4 x 4 texels of one RGBA colour (red lowest).
void writeSolidTexture(const std::string& path, uint32_t rgba) {
    std::string file(128, '\0');
    const auto put = [&](size_t offset, uint32_t value) { std::memcpy(&file[offset], &value, 4); };
    std::memcpy(&file[0], "DDS ", 4);
    put(4, 124);
    put(8, 0x1 | 0x2 | 0x4 | 0x1000);
    put(12, 4);
    put(16, 4);
    put(28, 1);
    put(76, 32);
    put(80, 0x4);
    std::memcpy(&file[84], "DX10", 4);
    put(108, 0x1000);
    const uint32_t extended[5] = {DXGI_FORMAT_R8G8B8A8_UNORM, 3, 0, 1, 0};
    file.append(reinterpret_cast<const char*>(extended), sizeof extended);
    for (int texel = 0; texel < 16; ++texel)
        file.append(reinterpret_cast<const char*>(&rgba), 4);
    std::ofstream(path, std::ios::binary) << file;
}

class GameFrameCapture : public windowtest::MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        testsupport::startCaptures("captures");
        QNL::UserSettings::setValue("WinWidth", frameWidth);
        QNL::UserSettings::setValue("WinHeight", frameHeight);
        openWindow();
        createView();
        QNL::Graphics* graphics = QNL::Graphics::getInstance();
        graphics->getRenderDevice(0)->init();
        QNL::frameQuery = graphics->CreateQuery(D3D11_QUERY_EVENT);
        ASSERT_TRUE(QNL::frameQuery);
        graphics->getDevice(0)->endFrameQuery();
        QNL::createRenderStates();
        for (const char* folder : {"cfg", "shaders"})
            plat::testing::linkToCopy(std::string(BRK_SOURCE_DIR) + "/data/" + folder, folder);
        // The land's layer arrays and grass blades, beside the fixture's own loose textures.
        guitest::mountTextures();
        std::filesystem::create_directories("textures");
        writeSolidTexture("textures/site.dds", 0xFF00FF00u);
        writeSolidTexture("textures/yard.dds", 0xFF0000FFu);
        writeSolidTexture("textures/yard-normal.dds", 0xFFFF8080u);
        QNL::GameConfig::getInstance();
        // An earlier test may have left its bloom, made with another device.
        delete QNL::g_postEffectBloom;
        QNL::g_postEffectBloom = new QNL::PostEffectBloom();
        QNL::GameTime::getInstance()->scriptWeather = true;
        testsupport::defineMapFrameCallbacks();
        // The frames follow the fixture's view: no game camera of an earlier world session.
        QNL::Game::instance().getCameraManager().camera.reset();
        map = QNL::GameMap::getInstance();
        map->createLandscape(frameLand, 1u, 0);
        map->getHeightMap().getHeights().assign(size_t(frameLand) * frameLand, frameGround);
        makeHousePrefab(*graphics);
        QNL::Camera* camera = QNL::renderView->getCamera();
        camera->lookAt(D3DXVECTOR3(32.0f, 30.0f, 10.0f), D3DXVECTOR3(32.0f, 0.0f, 32.0f),
                       D3DXVECTOR3(0, 1, 0));
        camera->setPerspective(60.0f, float(QNL::viewWidth) / float(QNL::viewHeight), 0.5f);
    }
    void TearDown() override {
        QNL::Game::instance().selectedObject = 0;
        QNL::Game::instance().selectedObjectType = QNL::SELECTED_NONE;
        QNL::setGameState(1);
        QNL::GameMap::destroyInstance();
        QNL::PrefabManager::getInstance()->releasePrefabs();
        material.reset();
        QNL::RenderQueuePool::destroyInstance();
        QNL::GameTime::getInstance()->scriptWeather = false;
        QNL::GameTime::getInstance()->scriptRainFall = 0;
        QNL::occludedCellX = QNL::occludedCellZ = 2147483647;
        QNL::sunParams = QNL::SunParams{};
        for (const char* setting : {"ShadowType", "WinWidth", "WinHeight"})
            QNL::UserSettings::setValue(setting, std::string());

        testsupport::releaseInGameFrameLeftovers();
        // The sky the frames drew: its cubes go with this test's device.
        QNL::Sky::destroyInstance();
        // The land's pigment pass made the process-wide noise textures, and the land its
        // layers' arrays, all on this test's device.
        QNL::texPerlinPerm.reset();
        QNL::texPerlinGrad.reset();
        QNL::releaseLandscapeTextures();
        delete QNL::g_postEffectColorGrading;
        QNL::g_postEffectColorGrading = nullptr;
        delete QNL::g_postEffectBloom;
        QNL::g_postEffectBloom = nullptr;
        QNL::releaseRender();
        QNL::frameQuery.reset();
        MainWindowTest::TearDown();
        QNL::GameConfig::destroyInstance();
        // The frames made the game clock: later tests start without a level's clock.
        QNL::GameTime::destroyInstance();
        for (const char* made : {"cfg", "shaders", "textures", "captures"})
            std::filesystem::remove_all(made);
    }

    // The houses' model: a 2-unit box drawn in its instance colour.
    void makeHousePrefab(QNL::Graphics& graphics) {
        material = scenetest::makeBrushMaterial(graphics);
        ASSERT_TRUE(material);
        QNL::RefPtr<scenetest::TestMesh> box = scenetest::makeBoxMesh(graphics);
        QNL::TriMesh& mesh = *box;
        mesh.setBounds(D3DXVECTOR3(-0.5f, -0.5f, -0.5f), D3DXVECTOR3(0.5f, 0.5f, 0.5f));
        mesh.sphereRadius = 0.87f;
        QNL::ModelPrefab* prefab =
            QNL::PrefabManager::getInstance()->addPrefab(frameHousePrefab, QNL::RefPtr<QNL::TriMesh>(&mesh));
        prefab->lods[0].lodMaterials[0] = material;
        // The same shaders draw the depth and stencil passes (0).
        material->m_passes[0].vertexShader = material->m_passes[1].vertexShader;
        material->m_passes[0].pixelShader = material->m_passes[1].pixelShader;
    }

    // The land's patches and shaders, which the frames draw the terrain with.
    void initLand() {
        map->getLandscape()->initNew();
    }

    // A building of 6 x 6 cells centred at (x, z) whose model brush (scaled by 2) is drawn in
    // the colour; built ones show their tiled yard, the others their construction site.
    std::shared_ptr<QNL::Building> addHouse(float x, float z, bool built, const D3DXVECTOR4& colour) {
        auto house = std::make_shared<QNL::Building>(&config, D3DXVECTOR2(x, z));
        const int32_t cx = static_cast<int32_t>(x), cz = static_cast<int32_t>(z);
        house->area = QNL::BuildingArea::fromCells(cx - 3, cz - 3, cx + 2, cz + 2);
        map->addBuilding(house);
        if (built) {
            house->setState(QNL::BUILDING_BUILT);
            EXPECT_NE(house->getGround(), nullptr);
        } else {
            house->createGround();
        }
        house->showGroundAtOnce();
        house->sceneHandle =
            map->loadPrefab(frameHousePrefab, D3DXVECTOR3(x, frameGround + 1.0f, z), false, 0.0f, 2.0f);
        house->sceneHandle.setInstanceParams(colour);
        return house;
    }

    // A low sun travelling east in white light, with a little ambient light.
    static void lowSunFromTheWest() {
        QNL::sunParams.sunDir = D3DXVECTOR4(0.8f, -0.6f, 0.0f, 0.0f);
        QNL::sunParams.sunColor = D3DXVECTOR4(1.0f, 1.0f, 1.0f, 1.0f);
        QNL::sunParams.ambientColor = D3DXVECTOR4(0.2f, 0.2f, 0.2f, 1.0f);
    }
    // The white built house in the middle of the land, seen from the south in the low sun,
    // after the frames that draw every cascade holding it in that light: the light reaches
    // the cascades a frame late and the middle one, which holds the house, is redrawn on the
    // third frame. The frames light the scene as the game's do: with the screen shaders that
    // the game makes at start-up they run the lighting, the water and the post effects (which
    // take the G-buffer's targets for their images).
    void houseInTheLowSun() {
        QNL::loadUIShaders();
        // Graded through the identity table: the frames leave the process's staging table (the
        // player's table read from cfg) as the post chain's later tests expect it.
        QNL::g_postEffectColorGrading = new QNL::PostEffectColorGrading();
        addHouse(32.0f, 32.0f, true, D3DXVECTOR4(1.0f, 1.0f, 1.0f, 1.0f));
        initLand();
        QNL::setGameState(2);
        QNL::renderView->getCamera()->lookAt(D3DXVECTOR3(32.0f, 9.0f, 25.0f),
                                             D3DXVECTOR3(32.0f, frameGround, 32.0f), D3DXVECTOR3(0, 1, 0));
        lowSunFromTheWest();
        for (int frame = 0; frame < 3; ++frame)
            QNL::frameUpdate();
        EXPECT_TRUE(QNL::frameLightingReady());
    }
    // The land from column x east lies 2 under the water: a pond east of the yard.
    void pondFrom(uint32_t x) {
        std::vector<float>& heights = map->getHeightMap().getHeights();
        for (uint32_t z = 0; z < frameLand; ++z)
            for (uint32_t column = x; column < frameLand; ++column)
                heights[size_t(column) + size_t(z) * frameLand] = -2.0f;
    }
    // A spot of the yard in the house's shadow and one in the sun.
    const D3DXVECTOR3 yardShaded{34.5f, frameGround, 32.0f}, yardSunny{29.5f, frameGround, 32.0f};

    // No sun nor moon, and a grey ambient light, for the lighting after the frames.
    static void lightByAmbientAlone() {
        QNL::sunParams.sunColor = QNL::sunParams.moonColor = D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f);
        QNL::sunParams.ambientColor = D3DXVECTOR4(0.5f, 0.5f, 0.5f, 1.0f);
        QNL::uploadSunParams(QNL::Graphics::getInstance()->getRenderDevice(0));
    }
    // Every cascade's map cleared to far: nothing casts a shadow.
    static void clearCascadesToFar() {
        QNL::RenderDevice& device = *QNL::Graphics::getInstance()->getRenderDevice(0);
        for (const QNL::RefPtr<QNL::Texture>& map :
             {QNL::shadowsNear, QNL::shadowsMiddle, QNL::shadowsFar, QNL::shadowsFaraway}) {
            device.clearTexture(map, D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f));
            QNL::markShadowMapRedrawn(map.get());
        }
    }
    // The red of the lit scene where the view sees p, the frames' G-buffer and cascades lit
    // again over a white albedo.
    float sunLitRed(const D3DXVECTOR3& p) {
        QNL::RenderDevice& device = *QNL::Graphics::getInstance()->getRenderDevice(0);
        const std::vector<uint16_t> white(size_t(QNL::viewWidth) * size_t(QNL::viewHeight) * 4, 0x3C00);
        device.getContext()->UpdateSubresource(QNL::renderTargets.RTAlbedo->getResource(), 0, nullptr, white.data(),
                                               UINT(QNL::viewWidth) * 8, 0);
        QNL::renderSunLight();
        return halfTexelAt(QNL::renderTargets.RTResult, p)[0];
    }
    // The green of the water pass alone (over a black lit scene) where the view sees p, over
    // the cascades' matrices that the frames' lighting uploaded, with the states and the sun
    // constants the frame's water step gives it.
    float waterGreen(const D3DXVECTOR3& p) {
        const boost::shared_ptr<QNL::RenderDevice>& device = QNL::Graphics::getInstance()->getRenderDevice(0);
        device->clearTexture(QNL::renderTargets.RTResult, D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f));
        QNL::Camera effects(QNL::renderTargets.RTResult, QNL::RefPtr<QNL::Texture>());
        effects = *QNL::renderView->getCamera();
        device->setCamera(&effects);
        QNL::uploadSunParams(device);
        device->setRasterState(QNL::RasterNoCull);
        device->setDepthStencilState(QNL::DepthDisabled, 0);
        map->getLandscape()->renderWater();
        device->unbindRenderTargets();
        return halfTexelAt(QNL::renderTargets.RTResult, p)[1];
    }

    // Subresource 0 of a texture, rows of texelBytes-sized texels without padding. Only for
    // depth-stencil textures, which are copied whole; a few texels of a colour target are
    // read alone (halfTexelAt).
    struct Texels {
        UINT width = 0, height = 0;
        std::vector<uint8_t> bytes;
    };
    Texels readTexels(const QNL::RefPtr<QNL::Texture>& texture, UINT texelBytes) {
        ID3D11Resource* resource = texture->getResource();
        D3D11_TEXTURE2D_DESC description{};
        static_cast<ID3D11Texture2D*>(resource)->GetDesc(&description);
        description.Usage = D3D11_USAGE_STAGING;
        description.BindFlags = 0;
        description.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        description.MiscFlags = 0;
        QNL::Graphics* graphics = QNL::Graphics::getInstance();
        ID3D11DeviceContext* context = graphics->getRenderDevice(0)->getContext();
        ID3D11Texture2D* staging = nullptr;
        EXPECT_EQ(graphics->getD3DDevice()->CreateTexture2D(&description, nullptr, &staging), S_OK);
        Texels texels;
        if (!staging)
            return texels;
        texels.width = description.Width;
        texels.height = description.Height;
        std::vector<uint8_t>& bytes = texels.bytes;
        context->CopyResource(staging, resource);
        D3D11_MAPPED_SUBRESOURCE mapped{};
        EXPECT_EQ(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped), S_OK);
        const size_t row = size_t(description.Width) * texelBytes;
        bytes.resize(row * description.Height);
        for (UINT y = 0; y < description.Height && mapped.pData; ++y)
            std::memcpy(&bytes[y * row], static_cast<const uint8_t*>(mapped.pData) + size_t(y) * mapped.RowPitch,
                        row);
        context->Unmap(staging, 0);
        staging->Release();
        return texels;
    }
    // The sun light that the pixels of a material (by its specular strength) in rows
    // [firstRow, endRow) of the view take after the frames, over the light they take with
    // every cascade cleared, the G-buffer lit again over a white albedo: the mean share, and
    // the share of the pixels in more shadow than light. Pixels the sun lights hardly at all
    // are left out.
    struct SunShare {
        double mean = 0.0, shadowed = 0.0;
        size_t pixels = 0;
    };
    SunShare sunShare(float specular, UINT firstRow, UINT endRow) {
        const Texels material = readTexels(QNL::renderTargets.RTGlow, 8);
        const std::vector<uint16_t> white(size_t(QNL::viewWidth) * size_t(QNL::viewHeight) * 4, 0x3C00);
        QNL::Graphics::getInstance()->getRenderDevice(0)->getContext()->UpdateSubresource(
            QNL::renderTargets.RTAlbedo->getResource(), 0, nullptr, white.data(), UINT(QNL::viewWidth) * 8, 0);
        const auto litBy = [this](float sunLight) {
            QNL::sunParams.sunColor = D3DXVECTOR4(sunLight, sunLight, sunLight, 1.0f);
            QNL::sunParams.moonColor = D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f);
            QNL::uploadSunParams(QNL::Graphics::getInstance()->getRenderDevice(0));
            QNL::renderSunLight();
            return readTexels(QNL::renderTargets.RTResult, 8);
        };
        const Texels shaded = litBy(1.0f), unlit = litBy(0.0f);
        clearCascadesToFar();
        const Texels open = litBy(1.0f);
        SunShare share;
        if (shaded.bytes.size() != material.bytes.size())
            return share;
        size_t shadowed = 0;
        const size_t row = size_t(material.width) * 8;
        for (size_t at = firstRow * row; at < endRow * row && at < material.bytes.size(); at += 8) {
            const double sunLight = halfAt(open, at + 2) - halfAt(unlit, at + 2);
            if (std::fabs(halfAt(material, at) - specular) >= 0.01f || sunLight < 0.05)
                continue;
            const double taken = (halfAt(shaded, at + 2) - halfAt(unlit, at + 2)) / sunLight;
            share.mean += taken;
            ++share.pixels;
            shadowed += taken < 0.5 ? 1 : 0;
        }
        if (share.pixels > 0) {
            share.mean /= double(share.pixels);
            share.shadowed = double(shadowed) / double(share.pixels);
        }
        return share;
    }
    // The half float at a byte offset of read-back texels.
    static float halfAt(const Texels& texels, size_t offset) {
        uint16_t h;
        std::memcpy(&h, &texels.bytes[offset], 2);
        return capturetest::halfToFloat(h);
    }
    // The column and row where the view's camera sees a world point in a target of width x
    // height; a failure, and (0, 0), when the point is outside the target.
    std::array<UINT, 2> viewPlace(UINT width, UINT height, const D3DXVECTOR3& world) const {
        D3DXVECTOR3 clip;
        D3DXVec3TransformCoord(&clip, &world, &QNL::renderView->getCamera()->viewProjection);
        const float column = std::floor((clip.x * 0.5f + 0.5f) * float(width));
        const float row = std::floor((0.5f - clip.y * 0.5f) * float(height));
        if (!(column >= 0.0f && row >= 0.0f && column < float(width) && row < float(height))) {
            ADD_FAILURE() << "the view does not see " << world.x << " " << world.y << " " << world.z;
            return {0, 0};
        }
        return {UINT(column), UINT(row)};
    }
    // The texel index where the view's camera sees a world point in a target of the view.
    size_t viewTexel(const Texels& texels, float x, float y, float z) const {
        return viewTexel(texels.width, texels.height, x, y, z);
    }
    size_t viewTexel(UINT width, UINT height, float x, float y, float z) const {
        const std::array<UINT, 2> place = viewPlace(width, height, D3DXVECTOR3(x, y, z));
        return size_t(place[1]) * width + place[0];
    }
    // The green byte of the last presented frame where the view sees p.
    uint32_t presentedGreen(const D3DXVECTOR3& p) const {
        const testsupport::CapturedFrame frame =
            testsupport::readCapturedFrame("captures", static_cast<int>(QNL::frameCounter) - 1);
        return (frame.pixels.at(viewTexel(UINT(frame.width), UINT(frame.height), p.x, p.y, p.z)) >> 8) &
               0xFFu;
    }
    // The RGBA of a half-float target of the view where the view sees a world point, that
    // texel alone read back.
    std::array<float, 4> halfTexelAt(const QNL::RefPtr<QNL::Texture>& target, const D3DXVECTOR3& p) const {
        D3D11_TEXTURE2D_DESC description{};
        target->getDesc(&description);
        const std::array<UINT, 2> place = viewPlace(description.Width, description.Height, p);
        const std::vector<uint8_t> bytes = rendertest::readTexelBox(
            *QNL::Graphics::getInstance()->getRenderDevice(0), target->getResource(), place[0], place[1], 1, 1, 8);
        std::array<float, 4> rgba{};
        for (size_t i = 0; i < 4 && bytes.size() == 8; ++i) {
            uint16_t h;
            std::memcpy(&h, &bytes[i * 2], 2);
            rgba[i] = capturetest::halfToFloat(h);
        }
        return rgba;
    }
    // The stencil byte of the view's depth-stencil (24-bit depth, 8-bit stencil) where the
    // view sees a world point.
    uint8_t stencilAt(const Texels& texels, float x, float y, float z) const {
        return texels.bytes.at(viewTexel(texels, x, y, z) * 4 + 3);
    }

    QNL::GameMap* map = nullptr;
    QNL::RefPtr<QNL::Material> material;
    QNL::BuildingConfig config = [] {
        QNL::BuildingConfig made;
        made.name = "FrameHouse";
        made.width = 6;
        made.length = 6;
        made.buildMaskTexture = L"textures/site.dds";
        made.workMaskTexture = L"textures/yard.dds";
        made.workMaskNormal = L"textures/yard-normal.dds";
        made.workMaskScale = 2;
        return made;
    }();
};

// The selected yellow house also marks the stencil with 1 over the terrain's 2; every queue
// of the frame goes back to the pool.
TEST_F(GameFrameCapture, theFrameDrawsTheTerrainTheHousesAndTheSelectionMarkIntoTheGBuffer) {
    const D3DXVECTOR4 white(1.0f, 1.0f, 1.0f, 1.0f);
    addHouse(22.0f, 32.0f, true, white);
    addHouse(32.0f, 32.0f, false, white);
    const std::shared_ptr<QNL::Building> selected = addHouse(42.0f, 32.0f, true, D3DXVECTOR4(1.0f, 1.0f, 0.0f, 1.0f));
    // A yard listed before a site that covers it: construction grounds are drawn first.
    addHouse(32.0f, 22.0f, true, white);
    addHouse(32.0f, 22.0f, false, white);
    initLand();
    QNL::Game& game = QNL::Game::instance();
    game.selectedObject = selected->getUID();
    game.selectedObjectType = QNL::SELECTED_BUILDING;
    QNL::setGameState(2);
    QNL::frameUpdate();
    QNL::RenderQueuePool* pool = QNL::RenderQueuePool::getInstance();
    EXPECT_EQ(pool->usedCount(), 0u);

    ASSERT_TRUE(QNL::renderTargets.RTAlbedo);
    const float roof = frameGround + 2.0f, patch = frameGround;
    const struct {
        const char* what;
        float x, y, z;
        std::array<float, 3> colour;
    } cases[] = {
        {"a built house's model", 22.0f, roof, 32.0f, {1, 1, 1}},
        {"the site's model", 32.0f, roof, 32.0f, {1, 1, 1}},
        {"the yellow house's model", 42.0f, roof, 32.0f, {1, 1, 0}},
        {"a built house's yard", 20.5f, patch, 30.5f, {1, 0, 0}},
        {"the yellow house's yard", 40.5f, patch, 30.5f, {1, 0, 0}},
        {"the construction site", 29.5f, patch, 29.5f, {0, 1, 0}},
        {"a yard over a later site", 30.5f, patch, 20.5f, {1, 0, 0}},
        {"that site around the yard", 29.5f, patch, 19.5f, {0, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::array<float, 4> texel = halfTexelAt(QNL::renderTargets.RTAlbedo, D3DXVECTOR3(c.x, c.y, c.z));
        for (size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(texel[i], c.colour[i], 0.01f) << "channel " << i;
    }
    // Between the houses the terrain wrote its normal (facing up on the flat land).
    const std::array<float, 4> land = halfTexelAt(QNL::renderTargets.RTNormals, D3DXVECTOR3(27.0f, patch, 38.0f));
    EXPECT_GT(land[1], 0.9f);

    const Texels stencil = readTexels(QNL::renderView->getDepthStencil(), 4);
    ASSERT_FALSE(stencil.bytes.empty());
    EXPECT_EQ(stencilAt(stencil, 42.0f, roof, 32.0f), 1) << "the selected house";
    EXPECT_EQ(stencilAt(stencil, 22.0f, roof, 32.0f), 2) << "the terrain behind another house";
    EXPECT_EQ(stencilAt(stencil, 27.0f, patch, 38.0f), 2) << "the terrain";

    // Nothing selected: no selection queue is taken and the house keeps the terrain's mark.
    game.selectedObject = 0;
    game.selectedObjectType = QNL::SELECTED_NONE;
    QNL::frameUpdate();
    EXPECT_EQ(pool->usedCount(), 0u);
    EXPECT_EQ(stencilAt(readTexels(QNL::renderView->getDepthStencil(), 4), 42.0f, roof, 32.0f), 2);
}

TEST_F(GameFrameCapture, theMainViewQueueIsCulledByOneJobPerWorkerThenSortedFourWays) {
    addHouse(22.0f, 32.0f, true, D3DXVECTOR4(1.0f, 1.0f, 1.0f, 1.0f));
    const unsigned workers = QNL::TaskManager::getInstance()->workerCount;
    {
        QNL::RenderQueue* queue = QNL::RenderQueuePool::getInstance()->acquire();
        const auto made = map->createCullJobs(QNL::renderView->getCamera(), queue);
        ASSERT_EQ(made.size(), workers);
        EXPECT_EQ(dynamic_cast<const QNL::CullSceneMT<QNL::Scene>&>(*made.front()).nextBlock->load(), 0u);
        QNL::RenderQueuePool::getInstance()->release(queue);
    }
    QNL::MainViewQueue mainView;
    QNL::postMainViewSort(mainView, QNL::renderView->getCamera());
    ASSERT_NE(mainView.queue, nullptr);
    EXPECT_EQ(mainView.queue->pass, 1u);
    ASSERT_EQ(mainView.jobs.size(), workers + 5);
    std::vector<std::string> names;
    for (const auto& job : mainView.jobs)
        names.push_back(job->getName());
    std::vector<std::string> expected(workers, "CullMT");
    expected.insert(expected.end(),
                    {"PartialSort", "PartialSort", "PartialSort", "PartialSort", "MergeSorted"});
    EXPECT_EQ(names, expected);
    EXPECT_EQ(mainView.sortJob, mainView.jobs.back());
    // The map's culling jobs share one counter over the map's scene.
    using MapCull = QNL::CullSceneMT<QNL::Scene>;
    const auto* first = dynamic_cast<const MapCull*>(mainView.jobs.front().get());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->scene, &map->getScene());
    for (unsigned w = 0; w < workers; ++w)
        EXPECT_EQ(dynamic_cast<const MapCull&>(*mainView.jobs[w]).nextBlock, first->nextBlock);
    mainView.sortJob->wait();
    EXPECT_EQ(mainView.queue->size(), 1u) << "the house's one sub-mesh";
    EXPECT_GE(first->nextBlock->load(), QNL::sceneBlockSlots);
    QNL::releaseMainViewQueue(mainView);
    EXPECT_EQ(mainView.queue, nullptr);
    EXPECT_EQ(QNL::RenderQueuePool::getInstance()->usedCount(), 0u);
}

TEST_F(GameFrameCapture, aPatchIsDrawnOnlyWithItsMainTextureAndKeepsTexColor1WithoutASecond) {
    QNL::BuildingConfig plain = config;
    plain.workMaskNormal.clear();
    QNL::BuildingConfig missing = config;
    missing.workMaskTexture = L"textures/missing.dds";
    QNL::Graphics* graphics = QNL::Graphics::getInstance();
    const boost::shared_ptr<QNL::RenderDevice>& device = graphics->getDevice(0);
    map->getHeightMap().createHeightmapTexture();
    const QNL::RefPtr<QNL::Texture> marker = graphics->LoadTexture(L"textures/site.dds", false);
    const struct {
        const char* what;
        const QNL::BuildingConfig* config;
        int32_t draws;
    } cases[] = {
        {"a yard without a second texture", &plain, 1},
        {"a yard whose texture does not load", &missing, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto house = std::make_shared<QNL::Building>(c.config, D3DXVECTOR2(32.0f, 32.0f));
        house->area = QNL::BuildingArea::fromCells(29, 29, 34, 34);
        map->addBuilding(house);
        house->setState(QNL::BUILDING_BUILT);
        ASSERT_NE(house->getGround(), nullptr);
        house->showGroundAtOnce();
        device->bindPSTexture(1, marker);
        device->resetDrawCalls();
        map->renderBuildingGroundPatches(device.get(), QNL::renderView->getCamera());
        EXPECT_EQ(device->getDrawCalls(), c.draws);
        ID3D11ShaderResourceView* bound = nullptr;
        device->getContext()->PSGetShaderResources(1, 1, &bound);
        EXPECT_EQ(bound, marker->getShaderView()) << "texColor1 is left as it was";
        if (bound)
            bound->Release();
        map->removeBuilding(house.get());
    }
}

TEST_F(GameFrameCapture, theFramesRefitTheCascadesOnTheFrameCountersScheduleAndCountThemselves) {
    addHouse(32.0f, 32.0f, true, D3DXVECTOR4(1.0f, 1.0f, 1.0f, 1.0f));
    QNL::setGameState(2);
    QNL::sunParams.sunColor = D3DXVECTOR4(1.0f, 1.0f, 1.0f, 1.0f);
    // A frame fits its cascades to the light of the frame before: a new light every frame
    // shows which cascades each frame refitted.
    const auto turnLight = [](int frame) {
        const float angle = 0.3f + 0.1f * float(frame);
        QNL::sunParams.sunDir = D3DXVECTOR4(std::cos(angle) * 0.4f, -1.0f, std::sin(angle) * 0.4f, 0.0f);
    };
    turnLight(0);
    QNL::frameUpdate();
    ASSERT_EQ(QNL::frameCounter, 1u);
    for (int frame = 1; frame < 9; ++frame) {
        SCOPED_TRACE(frame);
        D3DXMATRIX before[QNL::shadowCascadeCount];
        std::memcpy(before, QNL::shadowMatrices, sizeof before);
        const uint32_t counter = QNL::frameCounter;
        turnLight(frame);
        QNL::frameUpdate();
        EXPECT_EQ(QNL::frameCounter, counter + 1);
        for (int i = 0; i < QNL::shadowCascadeCount; ++i) {
            const bool refitted = std::memcmp(&before[i], &QNL::shadowMatrices[i], sizeof(D3DXMATRIX)) != 0;
            if (!QNL::shadowCascadeDue(i, counter)) {
                EXPECT_FALSE(refitted) << "cascade " << i << " kept off its frames";
            }
        }
        // The near and the middle slices hold the ground in view whenever they are due.
        EXPECT_NE(std::memcmp(&before[0], &QNL::shadowMatrices[0], sizeof(D3DXMATRIX)), 0);
        if (QNL::shadowCascadeDue(1, counter)) {
            EXPECT_NE(std::memcmp(&before[1], &QNL::shadowMatrices[1], sizeof(D3DXMATRIX)), 0);
        }
    }
    QNL::sunParams = QNL::SunParams{};
}

// The low sun travels east: the house shades the yard east of it, while the yard west of it
// takes the sun. Lighting the frames' G-buffer and cascades again (over a white albedo), the
// shaded spot keeps little more than the ambient light; with the cascades cleared to far the
// same spot is as bright as the sunny one.
TEST_F(GameFrameCapture, theHouseCastsItsShadowOnTheYardAwayFromTheSun) {
    houseInTheLowSun();
    const D3DXVECTOR3 shaded = yardShaded, sunny = yardSunny;
    const float inSun = sunLitRed(sunny), inShadow = sunLitRed(shaded);
    EXPECT_GT(inSun, 0.6f);
    EXPECT_LT(inShadow, 0.4f * inSun);
    clearCascadesToFar();
    EXPECT_NEAR(sunLitRed(shaded), inSun, 0.1f * inSun);
}

// The cascades draw into slices of the array that the lit passes read: those passes let go
// of it once drawn, so the next frame's cascades find it bound to no shader slot (else the
// device takes it away from that slot with a warning, every frame).
TEST_F(GameFrameCapture, theCascadesOfTheNextFrameFindTheArrayBoundNowhere) {
    houseInTheLowSun();
    plat::testing::gfx::clearJournal();
    for (int frame = 0; frame < 2; ++frame)
        QNL::frameUpdate();
    for (const std::string& line : plat::testing::gfx::journal())
        EXPECT_EQ(line.find("is bound for output"), std::string::npos) << line;
}

// A changed shadow setting makes new maps between frames, and a cascade is redrawn only on
// its frames: until then its new map reads as far. The frame after the change redraws the
// near cascade alone, and the yard west of the house, held by the middle and far cascades,
// stays as lit as before; once the middle cascade, which holds the house, is drawn again the
// house shades the yard east of it again.
TEST_F(GameFrameCapture, newShadowMapsCastNoShadowUntilTheirCascadeIsDrawn) {
    houseInTheLowSun();
    const D3DXVECTOR3 westYard[] = {{28.0f, frameGround, 27.0f}, {28.0f, frameGround, 30.0f},
                                    {28.0f, frameGround, 34.0f}, {28.0f, frameGround, 40.0f}};
    std::vector<float> before;
    for (const D3DXVECTOR3& spot : westYard)
        before.push_back(sunLitRed(spot));

    QNL::UserSettings::setValue("ShadowType", std::string("High"));
    QNL::createRenderTargets();
    ASSERT_EQ(QNL::shadowMapSize, 2048);
    ASSERT_FALSE(QNL::shadowCascadeDue(1, QNL::frameCounter));
    ASSERT_FALSE(QNL::shadowCascadeDue(2, QNL::frameCounter));
    QNL::frameUpdate();
    for (size_t i = 0; i < std::size(westYard); ++i) {
        SCOPED_TRACE(westYard[i].z);
        EXPECT_GT(before[i], 0.6f);
        EXPECT_NEAR(sunLitRed(westYard[i]), before[i], 0.1f * before[i]);
    }
    ASSERT_TRUE(QNL::shadowCascadeDue(1, QNL::frameCounter));
    QNL::frameUpdate();
    EXPECT_LT(sunLitRed(yardShaded), 0.4f * sunLitRed(yardSunny));
}

// The low sun travels east: the house shades the pond east of its yard. In the presented
// frame (the frame's own lighting, water and post effects) the shaded water is darker than
// the water beside it. The water pass alone over the frames' cascades leaves the shaded water
// well darker than the same water with the cascades cleared to far, while the water beside
// the shadow keeps its colour.
TEST_F(GameFrameCapture, theHouseByThePondShadesTheWaterAwayFromTheSun) {
    pondFrom(35);
    houseInTheLowSun();
    // The box's top (3 above the water) throws its shadow 4 units east over the surface, the
    // bank's edge (1 above it) a little over 1.
    const D3DXVECTOR3 shaded(36.2f, 0.0f, 32.0f), beside(36.2f, 0.0f, 36.5f);
    const uint32_t presentedInSun = presentedGreen(beside);
    EXPECT_GT(presentedInSun, 40u);
    EXPECT_LT(presentedGreen(shaded), presentedInSun * 85 / 100);
    const float inShadow = waterGreen(shaded), inSun = waterGreen(beside);
    EXPECT_GT(inSun, 0.05f);
    clearCascadesToFar();
    const float unshaded = waterGreen(shaded);
    EXPECT_GT(unshaded, 0.05f);
    EXPECT_LT(inShadow, 0.5f * unshaded);
    EXPECT_NEAR(waterGreen(beside), inSun, 0.1f * inSun);
}

// While the sun gives no light the moon is the light: the frames cast the cascades from it
// and the lighting and the water light with its colour along its direction. A white moon
// low in the east lights the land as the low white sun in the west did, mirrored: the yard
// east of the house is as bright as the sunny yard west of it was, the yard west of it lies
// in the house's shadow, and the pond east of the yard is as bright as in the sun.
TEST_F(GameFrameCapture, theMoonLightsAndShadesTheNightAsTheSunTheDay) {
    // The bank falls a cell east of the yard, which stays flat.
    pondFrom(36);
    houseInTheLowSun();
    const D3DXVECTOR3 pond(38.0f, 0.0f, 36.5f);
    const float sunny = sunLitRed(yardSunny), shaded = sunLitRed(yardShaded), water = waterGreen(pond);
    ASSERT_GT(sunny, 0.6f);
    ASSERT_GT(water, 0.05f);

    QNL::sunParams.sunColor = D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f);
    QNL::sunParams.moonColor = D3DXVECTOR4(1.0f, 1.0f, 1.0f, 1.0f);
    QNL::sunParams.moonDir = D3DXVECTOR4(0.8f, 0.6f, 0.0f, 0.0f);
    for (int frame = 0; frame < 4; ++frame)
        QNL::frameUpdate();
    const float moonlit = sunLitRed(yardShaded), moonShaded = sunLitRed(yardSunny);
    EXPECT_NEAR(moonlit, sunny, 0.1f * sunny);
    EXPECT_NEAR(moonShaded, shaded, 0.1f * sunny);
    EXPECT_LT(moonShaded, 0.4f * moonlit);
    EXPECT_NEAR(waterGreen(pond), water, 0.1f * water);
}

// Mode changes replace the game camera between frames; a first-person request without a
// controlled citizen returns to the city within its frame. The frames' cameras, cascades and
// jobs follow whatever camera each frame has.
TEST_F(GameFrameCapture, framesGoOnWhileTheGameModesAndTheirCamerasChange) {
    addHouse(32.0f, 32.0f, true, D3DXVECTOR4(1.0f, 1.0f, 1.0f, 1.0f));
    QNL::setGameState(2);
    QNL::Game& game = QNL::Game::instance();
    // A level's city camera; the fixture starts without one.
    game.getCameraManager().reset();
    const uint32_t modes[] = {QNL::GAME_MODE_SCRIPT, QNL::GAME_MODE_CITIZEN, QNL::GAME_MODE_CITY};
    constexpr int frames = 36;
    for (int frame = 0; frame < frames; ++frame) {
        if (frame % 4 == 0)
            game.setGameMode(modes[(frame / 4) % 3]);
        QNL::frameUpdate();
        if (game.getGameMode() == static_cast<int32_t>(QNL::GAME_MODE_CITIZEN))
            ADD_FAILURE() << "frame " << frame << " stayed in first person without a citizen";
    }
    EXPECT_EQ(QNL::frameCounter, uint32_t(frames));
    // Every frame presented.
    EXPECT_FALSE(testsupport::readCapturedFrame("captures", frames - 1).pixels.empty());
    game.setGameMode(QNL::GAME_MODE_CITY);
    game.getCameraManager().camera.reset();
}

// A selected house's brushes fill the selection queue (pass 0) without a live object; a
// selection whose object is gone fills nothing.
TEST_F(GameFrameCapture, theSelectionQueueHoldsTheSelectedObjectsBrushes) {
    const std::shared_ptr<QNL::Building> house = addHouse(32.0f, 32.0f, true, D3DXVECTOR4(1, 1, 1, 1));
    QNL::Game& game = QNL::Game::instance();
    QNL::RenderQueuePool* pool = QNL::RenderQueuePool::getInstance();
    {
        QNL::RenderQueue* queue = pool->acquire();
        queue->setPass(1);
        const struct {
            const char* what;
            QNL::ObjectUID uid;
            int32_t kind;
            bool outline;
            uint32_t items;
        } cases[] = {
            {"the house", house->getUID(), QNL::SELECTED_BUILDING, true, 1},
            {"a building that is gone", house->getUID() + 1000, QNL::SELECTED_BUILDING, false, 0},
            {"an animal that is gone", house->getUID(), QNL::SELECTED_ANIMAL, false, 0},
            {"a tree without a grid entry", house->getUID(), QNL::SELECTED_TREE, false, 0},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            game.selectedObject = c.uid;
            game.selectedObjectType = c.kind;
            bool outline = false;
            QNL::LiveObject* live = nullptr;
            QNL::fillSelectionQueue(queue, &outline, &live);
            EXPECT_EQ(outline, c.outline);
            EXPECT_EQ(live, nullptr);
            EXPECT_EQ(queue->size(), c.items);
            EXPECT_EQ(queue->pass, 0u);
        }
        pool->release(queue);
    }
}

// While it rains the occlusion pass is made for a new square only: its culling jobs and one
// sort for the task batch, "Occlude shadows" after the sort, the camera straight down on it.
TEST_F(GameFrameCapture, theRainOcclusionJobsAreMadeWhileItRainsOverANewSquare) {
    const struct {
        int32_t in, out;
    } squares[] = {{40, 32}, {17, 16}, {16, 16}, {15, 0}, {0, 0}, {-1, -16}, {-16, -16}, {-17, -32}};
    for (const auto& c : squares)
        EXPECT_EQ(QNL::alignToBlock(c.in), c.out) << c.in;
    QNL::createRenderTargets();
    const boost::shared_ptr<QNL::RenderDevice> device = QNL::Graphics::getInstance()->getRenderDevice(0);
    QNL::GameTime* clock = QNL::GameTime::getInstance();
    const unsigned workers = QNL::TaskManager::getInstance()->workerCount;
    const struct {
        const char* what;
        int32_t rain;
        float x, z;
        bool made;
        int32_t cellX, cellZ;
    } steps[] = {
        {"no rain", 0, 40.7f, 17.2f, false, 2147483647, 2147483647},
        {"the first rain", 1, 40.7f, 17.2f, true, 32, 16},
        {"the same square", 3, 47.9f, 31.9f, false, 32, 16},
        {"a new square by z alone", 3, 47.9f, 32.0f, true, 32, 32},
        {"rain stopped in another square", 0, 10.0f, 10.0f, false, 32, 32},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        clock->scriptRainFall = step.rain;
        QNL::FrameCameras cameras(QNL::renderView->getDepthStencil());
        QNL::FrameShadowJobs shadows;
        QNL::makeRainOcclusionJobs(shadows, cameras, D3DXVECTOR3(step.x, 5.0f, step.z), device);
        EXPECT_EQ(QNL::occludedCellX, step.cellX);
        EXPECT_EQ(QNL::occludedCellZ, step.cellZ);
        ASSERT_EQ(bool(shadows.occludeJob), step.made);
        EXPECT_EQ(shadows.latestJob, shadows.occludeJob);
        if (!step.made) {
            EXPECT_TRUE(shadows.tasks.empty());
            EXPECT_EQ(shadows.occludeQueue.queue, nullptr);
            continue;
        }
        EXPECT_EQ(shadows.occludeJob->getName(), std::string("Occlude shadows"));
        ASSERT_EQ(shadows.tasks.size(), workers + 1);
        EXPECT_EQ(shadows.tasks.back()->getName(), std::string("PartialSort"));
        EXPECT_EQ(shadows.occludeQueue.sortJob, shadows.tasks.back());
        EXPECT_EQ(shadows.occludeQueue.queue->pass, 0u);
        const QNL::Camera& camera = cameras.cameraOcclude;
        EXPECT_EQ(camera.getName(), "cameraOcclude");
        EXPECT_EQ(camera.layerMask, 16);
        EXPECT_EQ(camera.eye, D3DXVECTOR3(float(step.cellX), 256.0f, float(step.cellZ)));
        // Never posted here: the sort's jobs are run through the task manager and the draw job
        // waits for the sort.
        QNL::TaskManager::getInstance()->addTasks(shadows.tasks);
        QNL::runRainOcclusionJob(shadows);
        EXPECT_TRUE(shadows.occludeJob->isDone());
        QNL::releaseShadowCascadeJobs(shadows);
        EXPECT_EQ(shadows.occludeQueue.queue, nullptr);
    }
    EXPECT_EQ(QNL::RenderQueuePool::getInstance()->usedCount(), 0u);
}

// The cascade jobs: near and middle sort once, far and faraway in four parts and a merge;
// each draw job but the near one also waits for the shadow job made before it ("Occlude
// shadows" included); the cascades' lists follow the occlusion jobs in the batch.
TEST_F(GameFrameCapture, theCascadeJobsWaitForTheShadowJobMadeBeforeThem) {
    QNL::createRenderTargets();
    const boost::shared_ptr<QNL::RenderDevice> device = QNL::Graphics::getInstance()->getRenderDevice(0);
    QNL::GameTime* clock = QNL::GameTime::getInstance();
    const struct {
        const char* what;
        bool rain;
        bool active[4];
        // The draw job each made cascade waits for beside its sort ("" for none).
        const char* after[4];
    } cases[] = {
        {"nothing to draw", false, {false, false, false, false}, {}},
        {"counter 0", false, {true, true, false, false}, {"", "Near shadows"}},
        {"counter 2 in the rain", true, {true, true, false, true}, {"", "Near shadows", "", "Middle shadows"}},
        {"no near slice in the rain", true, {false, true, true, false}, {"", "Occlude shadows", "Middle shadows"}},
        {"far alone", false, {false, false, true, false}, {"", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QNL::occludedCellX = QNL::occludedCellZ = 2147483647;
        clock->scriptRainFall = c.rain ? 2 : 0;
        QNL::FrameCameras cameras(QNL::renderView->getDepthStencil());
        std::copy(std::begin(c.active), std::end(c.active), cameras.activeCascades);
        QNL::FrameShadowJobs shadows;
        QNL::makeRainOcclusionJobs(shadows, cameras, D3DXVECTOR3(8.0f, 5.0f, 8.0f), device);
        ASSERT_EQ(bool(shadows.occludeJob), c.rain);
        const size_t occlusionTasks = shadows.tasks.size();
        QNL::postShadowCascadeJobs(shadows, cameras, device);
        size_t at = occlusionTasks;
        for (size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(QNL::shadowJobNames[i]);
            const QNL::MainViewQueue& view = shadows.queues[i];
            ASSERT_EQ(bool(shadows.jobs[i]), c.active[i]);
            if (!c.active[i]) {
                EXPECT_EQ(view.queue, nullptr);
                EXPECT_TRUE(view.jobs.empty());
                continue;
            }
            ASSERT_FALSE(view.jobs.empty());
            EXPECT_EQ(view.jobs.back(), view.sortJob);
            EXPECT_EQ(view.sortJob->getName(), std::string(i < 2 ? "PartialSort" : "MergeSorted"));
            // The batch holds this cascade's list in its own order.
            ASSERT_LE(at + view.jobs.size(), shadows.tasks.size());
            EXPECT_TRUE(std::equal(view.jobs.begin(), view.jobs.end(), shadows.tasks.begin() + std::ptrdiff_t(at)));
            at += view.jobs.size();
            std::vector<std::string> waits;
            for (const auto& job : static_cast<QNL::AsyncJobWaitDepedencies&>(*shadows.jobs[i]).dependencies())
                waits.push_back(job->getName());
            std::vector<std::string> expected{view.sortJob->getName()};
            if (c.after[i] && *c.after[i])
                expected.push_back(c.after[i]);
            EXPECT_EQ(waits, expected);
        }
        EXPECT_EQ(at, shadows.tasks.size());
        QNL::runRainOcclusionJob(shadows);
        QNL::runShadowCascadeJobs(shadows, 0, 3);
        QNL::releaseShadowCascadeJobs(shadows);
    }
    clock->scriptRainFall = 0;
    EXPECT_EQ(QNL::RenderQueuePool::getInstance()->usedCount(), 0u);
}

// Grass goes into the near and middle cascades while the shadow map is larger than 1024, chosen
// with the main camera: there each of those two jobs draws more with grass on than with it off;
// the far cascades, and every cascade of a 1024 map, draw the same.
TEST_F(GameFrameCapture, theNearAndMiddleCascadesDrawTheGrassOnlyOnMapsLargerThan1024) {
    initLand();
    std::vector<uint8_t>* grass = map->createUserMap("grassHeight");
    ASSERT_NE(grass, nullptr);
    std::fill(grass->begin(), grass->end(), uint8_t(200));
    // Blades broad enough for the test's small view to draw them: the blocks of blades thinner
    // than its pixels are left out of every pass.
    for (auto& [size, blades] : map->getLandscape()->grassRenders)
        blades->bladeParams[0] = blades->bladeParams[1] = 0.5f;
    const boost::shared_ptr<QNL::RenderDevice> device = QNL::Graphics::getInstance()->getRenderDevice(0);
    const int savedQuality = QNL::grassQuality;
    for (const char* shadows : {"High", "Low"}) {
        SCOPED_TRACE(shadows);
        QNL::UserSettings::setValue("ShadowType", std::string(shadows));
        QNL::createRenderTargets();
        const bool large = QNL::shadowMapSize > 1024;
        // Draw calls of each cascade job with grass off and with the lowest grass.
        int32_t draws[2][4] = {};
        for (int quality : {0, 1}) {
            QNL::grassQuality = quality;
            QNL::FrameCameras cameras(QNL::renderView->getDepthStencil());
            QNL::setUpFrameCameras(cameras, *QNL::renderView->getCamera());
            std::fill(std::begin(cameras.activeCascades), std::end(cameras.activeCascades), true);
            QNL::FrameShadowJobs jobs;
            QNL::postShadowCascadeJobs(jobs, cameras, device);
            for (int i = 0; i < 4; ++i) {
                device->resetDrawCalls();
                QNL::runShadowCascadeJobs(jobs, i, i);
                draws[quality][i] = device->getDrawCalls();
            }
            QNL::releaseShadowCascadeJobs(jobs);
        }
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(QNL::shadowJobNames[i]);
            if (large && i < 2)
                EXPECT_GT(draws[1][i], draws[0][i]);
            else
                EXPECT_EQ(draws[1][i], draws[0][i]);
        }
    }
    QNL::grassQuality = savedQuality;
    EXPECT_EQ(QNL::RenderQueuePool::getInstance()->usedCount(), 0u);
}

// A lawn seen close up in ambient light alone: the blades, and the ground among them in the
// near half of the view, take about the same light with ambient occlusion on as off, the thin
// blades occluding neither themselves, nor each other, nor the ground. Their pixels are told
// apart by the specular strength of their materials.
TEST_F(GameFrameCapture, grassAndTheGroundAmongItTakeTheAmbientLightAsWithoutAmbientOcclusion) {
    QNL::loadUIShaders();
    QNL::g_postEffectColorGrading = new QNL::PostEffectColorGrading();
    initLand();
    std::vector<uint8_t>* grass = map->createUserMap("grassHeight");
    ASSERT_NE(grass, nullptr);
    std::fill(grass->begin(), grass->end(), uint8_t(255));
    const int savedQuality = QNL::grassQuality;
    QNL::grassQuality = 1;
    QNL::setGameState(2);
    QNL::renderView->getCamera()->lookAt(D3DXVECTOR3(32.0f, 3.0f, 29.0f), D3DXVECTOR3(32.0f, frameGround, 32.0f),
                                         D3DXVECTOR3(0, 1, 0));
    QNL::loadAOConfig();
    // The first frames draw the land's pigment map, which colours the blades.
    for (int frame = 0; frame < 3; ++frame)
        QNL::frameUpdate();
    struct Surface {
        const char* name;
        float specular;
        // The light taken (lit green over albedo green) without and with ambient occlusion.
        double lit[2], albedo[2];
        size_t pixels[2];
    } surfaces[] = {{"blades", 0.05f, {}, {}, {}}, {"ground", 0.1f, {}, {}, {}}};
    for (uint8_t occlusion : {0, 1}) {
        QNL::ssaoEnabled = occlusion;
        QNL::frameUpdate();
        lightByAmbientAlone();
        QNL::renderSunLight();
        const Texels lit = readTexels(QNL::renderTargets.RTResult, 8);
        const Texels albedo = readTexels(QNL::renderTargets.RTAlbedo, 8);
        const Texels material = readTexels(QNL::renderTargets.RTGlow, 8);
        ASSERT_EQ(lit.bytes.size(), material.bytes.size());
        ASSERT_EQ(albedo.bytes.size(), material.bytes.size());
        const size_t nearHalf = size_t(lit.width) * (lit.height / 2) * 8;
        for (size_t at = nearHalf; at < lit.bytes.size(); at += 8)
            for (Surface& surface : surfaces)
                if (std::fabs(halfAt(material, at) - surface.specular) < 0.01f) {
                    surface.lit[occlusion] += halfAt(lit, at + 2);
                    surface.albedo[occlusion] += halfAt(albedo, at + 2);
                    ++surface.pixels[occlusion];
                }
    }
    QNL::ssaoEnabled = 1;
    QNL::grassQuality = savedQuality;
    for (const Surface& surface : surfaces) {
        SCOPED_TRACE(surface.name);
        EXPECT_GT(surface.pixels[0], size_t(frameWidth) * frameHeight / 40);
        ASSERT_GT(surface.albedo[0], 0.0);
        ASSERT_GT(surface.albedo[1], 0.0);
        const double without = surface.lit[0] / surface.albedo[0], with = surface.lit[1] / surface.albedo[1];
        EXPECT_GT(without, 0.4);
        EXPECT_NEAR(with, without, 0.15 * without);
    }
}

// Grass in a midday sun on flat open land, on a 2048 shadow map, whose near and middle
// cascades hold the blades. Seen from the sun's side along its light through a narrow view,
// a tuft's blades take the sun but where the view's few degrees of perspective show a blade's
// side behind another: the cascades hold each blade as the view draws it, turned toward the
// view's eye (not the cascade camera's, which leaves a blade's own copy in the map standing
// across it). Seen over a lawn, the ground farther out than the view's blades (which shrink
// away there as their width falls under two pixels of this small view) lies in full sun: the
// cascades hold no blade that the view does not draw.
TEST_F(GameFrameCapture, grassInTheSunCastsTheShadowsOfTheBladesTheViewDraws) {
    QNL::loadUIShaders();
    QNL::g_postEffectColorGrading = new QNL::PostEffectColorGrading();
    QNL::UserSettings::setValue("ShadowType", std::string("High"));
    QNL::createRenderTargets();
    ASSERT_GT(QNL::shadowMapSize, 1024);
    initLand();
    std::vector<uint8_t>* grass = map->createUserMap("grassHeight");
    ASSERT_NE(grass, nullptr);
    const int savedQuality = QNL::grassQuality;
    QNL::grassQuality = 1;
    QNL::setGameState(2);
    D3DXVECTOR3 sun(0.3f, -0.8f, 0.5f);
    D3DXVec3Normalize(&sun, &sun);
    const D3DXVECTOR3 tuft(32.5f, frameGround + 0.3f, 32.5f);
    const struct {
        const char* what;
        bool lawn;
        D3DXVECTOR3 eye, target;
        float fov;
        // The surface's specular strength and the rows of the view measured.
        float specular;
        UINT firstRow, endRow;
        double leastShare, mostShadowed;
    } cases[] = {
        {"a tuft's blades seen from the sun", false, tuft - sun * 14.0f, tuft, 2.0f, 0.05f, 0, frameHeight, 0.87,
         0.1},
        {"the ground beyond a lawn's blades", true, D3DXVECTOR3(32.0f, 3.0f, 29.0f),
         D3DXVECTOR3(32.0f, frameGround, 32.0f), 60.0f, 0.1f, frameHeight / 8, frameHeight * 3 / 8, 0.95, 0.05},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::fill(grass->begin(), grass->end(), uint8_t(c.lawn ? 255 : 0));
        grass->at(size_t(32) * frameLand + 32) = 255;
        QNL::Camera* camera = QNL::renderView->getCamera();
        camera->lookAt(c.eye, c.target, D3DXVECTOR3(0, 1, 0));
        camera->setPerspective(c.fov, float(QNL::viewWidth) / float(QNL::viewHeight), 0.5f);
        QNL::sunParams.sunDir = D3DXVECTOR4(sun.x, sun.y, sun.z, 0.0f);
        QNL::sunParams.sunColor = D3DXVECTOR4(1.0f, 1.0f, 1.0f, 1.0f);
        QNL::sunParams.ambientColor = D3DXVECTOR4(0.2f, 0.2f, 0.2f, 1.0f);
        // The grass heights go up again at once.
        QNL::grassRefreshTime = 1u << 20;
        for (int frame = 0; frame < 4; ++frame)
            QNL::frameUpdate();
        const SunShare share = sunShare(c.specular, c.firstRow, c.endRow);
        ASSERT_GT(share.pixels, size_t(frameWidth) * frameHeight / 20);
        EXPECT_GT(share.mean, c.leastShare);
        EXPECT_LT(share.shadowed, c.mostShadowed);
    }
    QNL::grassQuality = savedQuality;
}

// A rainy frame draws the map: under the house the depth of its box, outside the land the
// cleared 1.
TEST_F(GameFrameCapture, aRainyFrameDrawsTheRainOcclusionMap) {
    addHouse(32.0f, 32.0f, true, D3DXVECTOR4(1, 1, 1, 1));
    QNL::GameTime::getInstance()->scriptRainFall = 2;
    QNL::setGameState(2);
    QNL::frameUpdate();
    // The view's eye (32, 30, 10) gives the square (32, 0): the map spans x -32..96 and z
    // 64..-64 from its top row.
    EXPECT_EQ(QNL::occludedCellX, 32);
    EXPECT_EQ(QNL::occludedCellZ, 0);
    ASSERT_TRUE(QNL::renderTargets.RainOccludeTex);
    const std::vector<uint8_t> texels = readTexels(QNL::renderTargets.RainOccludeTex, 4).bytes;
    ASSERT_EQ(texels.size(), size_t(256) * 256 * 4);
    const auto depthAt = [&texels](float x, float z) {
        const int column = int((x - (32.0f - 64.0f)) / 128.0f * 256.0f);
        const int row = int((z - (0.0f + 64.0f)) / -128.0f * 256.0f);
        float depth;
        std::memcpy(&depth, &texels.at((size_t(row) * 256 + size_t(column)) * 4), 4);
        return depth;
    };
    EXPECT_LT(depthAt(32.0f, 32.0f), 0.6f) << "the house";
    EXPECT_EQ(depthAt(-20.0f, -40.0f), 1.0f) << "outside the land";
}

} // namespace
