// The landscape's set-up: patches, ambient occlusion and the GPU resources of its passes.
#include "game/render/Landscape.h"
#include "game/render/UndergrowthLayer.h"
#include "game/render/WaterPlane.h"

#include "game/terrain/HeightMap.h"

#include <engine/core/FS.h>
#include <engine/core/Guarded.h>
#include <engine/core/Log.h>
#include <engine/jobs/AsyncJob.h>
#include <engine/jobs/TaskManager.h>
#include <engine/material/DomainShader.h>
#include <engine/material/GeometryShader.h>
#include <engine/material/HullShader.h>
#include <engine/material/PixelShader.h>
#include <engine/material/ShadersAhead.h>
#include <engine/material/VertexShader.h>
#include <engine/render/BlendState.h>
#include <engine/render/DataBuffer.h>
#include <engine/render/Graphics.h>
#include <engine/render/RasterState.h>

#include <iterator>
#include <new>
#include <tuple>
#include <utility>

namespace QNL {

namespace {

// Runs one patch's updateBounds.
class JobInitPatch : public AsyncJob {
public:
    explicit JobInitPatch(std::shared_ptr<Landscape::Patch> patch) : AsyncJob("InitPatch"), patch(std::move(patch)) {}
    void Run() override { patch->updateBounds(); }

private:
    std::shared_ptr<Landscape::Patch> patch;
};

constexpr uint32_t pigmentSize = 2048;
constexpr uint32_t radiusIndexCount = 6597;
constexpr uint32_t radiusConstantBytes = 32;
// The water plane: 257 by 257 vertices 16 apart, from -1024 to 3072 whatever the land size.
constexpr uint32_t waterSide = waterplane::side;
constexpr float waterStep = waterplane::step;
constexpr float waterOrigin = waterplane::origin;

const D3D11_INPUT_ELEMENT_DESC waterLayout[] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
};

const D3D11_INPUT_ELEMENT_DESC groundLayout[] = {
    {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 1, DXGI_FORMAT_R32_UINT, 0, 8, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 0, 12, D3D11_INPUT_PER_VERTEX_DATA, 0},
};

// Stops the program with the message when the shader is missing.
template <class Shader> void requireShader(const RefPtr<Shader>& shader, const char* message) {
    if (!shader) {
        QLOG_STOP << message;
    }
}

D3D11_TEXTURE2D_DESC plainTexture(uint32_t width, DXGI_FORMAT format, D3D11_USAGE usage) {
    D3D11_TEXTURE2D_DESC description{};
    description.Width = width;
    description.Height = width;
    description.MipLevels = 1;
    description.ArraySize = 1;
    description.Format = format;
    description.SampleDesc.Count = 1;
    description.Usage = usage;
    description.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    return description;
}

// Starts on the workers the compiles that createShaders asks for, in its order.
void startShadersAhead(const Landscape& landscape, ShadersAhead& ahead) {
    const std::string n = std::to_string(landscape.getLandSize());
    const std::string land = landscape.landSource(L"shaders/land-splat.hlsl");
    ahead.start(land, "LandPS" + n, "ps_main", "ps_5_0");
    ahead.start(land, "LandVS" + n, "vs_main", "vs_5_0");
    ahead.start("#define GS\n" + land, "LandGS" + n, "gs_main", "gs_5_0");
    for (const auto& [name, entry, profile] :
         {std::tuple<std::string, const char*, const char*>{"HeatMap PS", "ps_heatmap", "ps_5_0"},
          {"HeatMap PS", "ps_heatmap2", "ps_5_0"},
          {"Radius PS", "ps_radius", "ps_5_0"},
          {"Pigment VS", "vs_pigment", "vs_5_0"},
          {"Pigment PS", "ps_pigment", "ps_5_0"},
          {"Landscape Simple PS", "ps_simple", "ps_5_0"}})
        ahead.start(land, name + n, entry, profile);
    const std::string water = landscape.landSource(L"shaders/water.hlsl");
    ahead.start(water, "Water PS" + n, "ps_main", "ps_5_0");
    ahead.start(water, "Water VS" + n, "vs_main", "vs_5_0");
    for (const auto& [tess, name] : {std::pair<const char*, const char*>{"32", "WaterHi HS"},
                                     {"8", "WaterMed HS"},
                                     {"1", "WaterLow HS"}})
        ahead.start(std::string("#define MAX_TESS ") + tess + "\n" + water, name + n, "hs_main", "hs_5_0");
    ahead.start(water, "Water DS" + n, "ds_main", "ds_5_0");
    const std::string fog = FS::readFile(L"shaders/fog.hlsl").toString();
    ahead.start(fog, "Fog PS", "ps_fog", "ps_5_0");
    ahead.start(fog, "Fog VS", "vs_fog", "vs_5_0");
    const std::string ground = landscape.landSource(L"shaders/land.hlsl");
    for (const char* entry : {"ps_ground", "ps_ground_tiled"})
        ahead.start(ground, "Building Ground PS" + n, entry, "ps_5_0");
    ahead.start(ground, "Building Ground VS" + n, "vs_ground", "vs_5_0");
}

} // namespace

void Landscape::initNew() {
    // The terrain's shaders compile on the workers while the maps below are worked out.
    ShadersAhead ahead;
    if (Graphics::hasInstance() && Graphics::getInstance()->hasDevice())
        startShadersAhead(*this, ahead);
    calcDeposits();
    initQuadsOrintation();
    calculateNormals();
    init();
}

std::vector<float> Landscape::buildWaterVertices() {
    std::vector<float> vertices;
    vertices.reserve(size_t(waterSide) * waterSide * 4);
    for (uint32_t i = 0; i < waterSide; ++i)
        for (uint32_t j = 0; j < waterSide; ++j) {
            vertices.push_back((static_cast<float>(j) + waterOrigin) * waterStep);
            vertices.push_back(0.0f);
            vertices.push_back((static_cast<float>(i) + waterOrigin) * waterStep);
            vertices.push_back(1.0f);
        }
    return vertices;
}

std::vector<uint32_t> Landscape::buildWaterPatchIndices() {
    std::vector<uint32_t> indices;
    indices.reserve(size_t(waterSide - 1) * (waterSide - 1) * 4);
    for (uint32_t i = 0; i + 1 < waterSide; ++i)
        for (uint32_t j = 0; j + 1 < waterSide; ++j) {
            const uint32_t e = i * waterSide + j;
            for (uint32_t corner : {e, e + 1, e + waterSide + 1, e + waterSide})
                indices.push_back(corner);
        }
    return indices;
}

std::vector<uint8_t> Landscape::buildParams() {
    const size_t cells = static_cast<size_t>(size) * size;
    std::vector<uint8_t> params;
    // The checked allocation: the set-up cannot go on without the array.
    try {
        params.resize(cells * 4);
    } catch (const std::bad_alloc& e) {
        QLOG(3) << "bad_alloc caught: " << e.what() << " [in Landscape::init] count=" << cells * 4 << " ("
                << cells * 4 << " bytes total)";
        stopProgram();
    } catch (...) {
        QLOG_STOP << "Error! CHECKED_NEW [in Landscape::init] count=" << cells * 4 << " (" << cells * 4
                  << " bytes total)";
    }
    for (size_t i = 0; i < cells; ++i) {
        for (int byte = 0; byte < 3; ++byte)
            params[i * 4 + byte] = static_cast<uint8_t>(200 + heightMap->nextRandom() % 56);
        params[i * 4 + 3] = i < aoMap.size() ? static_cast<uint8_t>(aoMap[i]) : 0;
    }
    return params;
}

RefPtr<Texture> Landscape::createPigmentTarget() {
    // An sRGB format cannot be bound for unordered access: the factory makes the texture
    // typeless and gives it sRGB views.
    D3D11_TEXTURE2D_DESC pigment = plainTexture(pigmentSize, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, D3D11_USAGE_DEFAULT);
    pigment.BindFlags |= D3D11_BIND_RENDER_TARGET | D3D11_BIND_UNORDERED_ACCESS;
    return Graphics::getInstance()->CreateTexture(pigment, nullptr);
}

void Landscape::createShaders() {
    Graphics* graphics = Graphics::getInstance();
    const std::string n = std::to_string(size);
    const std::string land = landSource(L"shaders/land-splat.hlsl");
    landPS = graphics->CreatePixelShader(land, "LandPS" + n, "ps_main", "ps_5_0");
    requireShader(landPS, "LandPS shader FAILED");
    landVS = graphics->CreateVertexShader(land, "LandVS" + n, "vs_main", "vs_5_0");
    requireShader(landVS, "LandVS shader FAILED");
    landVS->overrideLayout(nullptr, 0);
    landGS = graphics->CreateGeometryShader("#define GS\n" + land, "LandGS" + n, "gs_main", "gs_5_0");
    requireShader(landGS, "LandGS shader FAILED");
    heatMapPS = graphics->CreatePixelShader(land, "HeatMap PS" + n, "ps_heatmap", "ps_5_0");
    requireShader(heatMapPS, "HeatMap Pixel shader FAILED");
    heatMap2PS = graphics->CreatePixelShader(land, "HeatMap PS" + n, "ps_heatmap2", "ps_5_0");
    requireShader(heatMap2PS, "HeatMap Pixel shader FAILED");
    radiusPS = graphics->CreatePixelShader(land, "Radius PS" + n, "ps_radius", "ps_5_0");
    requireShader(radiusPS, "Radius Pixel shader FAILED");
    pigmentVS = graphics->CreateVertexShader(land, "Pigment VS" + n, "vs_pigment", "vs_5_0");
    requireShader(pigmentVS, "PigmentVS shader FAILED");
    pigmentVS->overrideLayout(nullptr, 0);
    pigmentPS = graphics->CreatePixelShader(land, "Pigment PS" + n, "ps_pigment", "ps_5_0");
    requireShader(pigmentPS, "Pigment Pixel shader FAILED");
    simplePS = graphics->CreatePixelShader(land, "Landscape Simple PS" + n, "ps_simple", "ps_5_0");
    requireShader(simplePS, "Landscape Simple Pixel shader FAILED");

    const std::string water = landSource(L"shaders/water.hlsl");
    waterPS = graphics->CreatePixelShader(water, "Water PS" + n, "ps_main", "ps_5_0");
    waterVS = graphics->CreateVertexShader(water, "Water VS" + n, "vs_main", "vs_5_0");
    requireShader(waterVS, "Water Vertex shader FAILED");
    requireShader(waterPS, "Water Pixel shader FAILED");
    waterVS->overrideLayout(waterLayout, static_cast<UINT>(std::size(waterLayout)));
    waterHighHS = graphics->CreateHullShader("#define MAX_TESS 32\n" + water, "WaterHi HS" + n, "hs_main", "hs_5_0");
    waterMediumHS = graphics->CreateHullShader("#define MAX_TESS 8\n" + water, "WaterMed HS" + n, "hs_main", "hs_5_0");
    waterLowHS = graphics->CreateHullShader("#define MAX_TESS 1\n" + water, "WaterLow HS" + n, "hs_main", "hs_5_0");
    waterDS = graphics->CreateDomainShader(water, "Water DS" + n);

    const std::string fog = FS::readFile(L"shaders/fog.hlsl").toString();
    fogPS = graphics->CreatePixelShader(fog, "Fog PS", "ps_fog", "ps_5_0");
    fogVS = graphics->CreateVertexShader(fog, "Fog VS", "vs_fog", "vs_5_0");
    requireShader(fogVS, "Fog Vertex shader FAILED");
    requireShader(fogPS, "Fog Pixel shader FAILED");

    const std::string ground = landSource(L"shaders/land.hlsl");
    groundPS = graphics->CreatePixelShader(ground, "Building Ground PS" + n, "ps_ground", "ps_5_0");
    groundTiledPS = graphics->CreatePixelShader(ground, "Building Ground PS" + n, "ps_ground_tiled", "ps_5_0");
    groundVS = graphics->CreateVertexShader(ground, "Building Ground VS" + n, "vs_ground", "vs_5_0");
    if (!groundPS || !groundTiledPS || !groundVS) {
        QLOG_STOP << "Building ground shaders FAILED";
    }
    groundVS->overrideLayout(groundLayout, static_cast<UINT>(std::size(groundLayout)));
}

void Landscape::createStates() {
    Graphics* graphics = Graphics::getInstance();
    D3D11_RASTERIZER_DESC raster{};
    raster.FillMode = D3D11_FILL_SOLID;
    raster.FrontCounterClockwise = FALSE;
    raster.DepthClipEnable = TRUE;
    raster.CullMode = D3D11_CULL_BACK;
    cullBackState = graphics->CreateRasterState(raster);
    raster.CullMode = D3D11_CULL_FRONT;
    cullFrontState = graphics->CreateRasterState(raster);
    raster.CullMode = D3D11_CULL_NONE;
    cullNoneState = graphics->CreateRasterState(raster);

    D3D11_BLEND_DESC blend{};
    D3D11_RENDER_TARGET_BLEND_DESC& target = blend.RenderTarget[0];
    target.BlendEnable = TRUE;
    target.SrcBlend = D3D11_BLEND_SRC_ALPHA;
    target.DestBlend = D3D11_BLEND_INV_SRC_ALPHA;
    target.BlendOp = D3D11_BLEND_OP_ADD;
    target.SrcBlendAlpha = D3D11_BLEND_SRC_ALPHA;
    target.DestBlendAlpha = D3D11_BLEND_INV_SRC_ALPHA;
    target.BlendOpAlpha = D3D11_BLEND_OP_ADD;
    target.RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALL;
    alphaBlendState = graphics->CreateBlendState(blend);
    target.SrcBlendAlpha = D3D11_BLEND_ONE;
    alphaBlendKeepState = graphics->CreateBlendState(blend);
}

void Landscape::init() {
    guardedStep(QNL_HERE, "Landscape.init", [&] {
        const bool gpu = Graphics::hasInstance() && Graphics::getInstance()->hasDevice();
        Graphics* graphics = gpu ? Graphics::getInstance() : nullptr;
        // 1-3: the patches, their boxes computed by the workers.
        patches.clear();
        std::vector<std::shared_ptr<AsyncJob>> patchJobs;
        for (int32_t y = 0; y < size; y += 64)
            for (int32_t x = 0; x < size; x += 64) {
                auto patch = std::make_shared<Patch>(x, y, *this);
                patchJobs.push_back(std::make_shared<JobInitPatch>(patch));
                patches.push_back(patch);
            }
        TaskManager::getInstance()->addTasks(patchJobs);
        requestUndergrowthClean();
        QLOG(0) << "Wait for patches to be allocated";
        waitJobsReverse(patchJobs);
        QLOG(0) << "Landscape patches allocated";

        // 4: the ambient occlusion runs while the GPU objects are made.
        const std::vector<std::shared_ptr<AsyncJob>> aoJobs = calculateAO();

        // 5-14: without a device (headless tools and tests) only the CPU side is built.
        if (gpu) {
            pigmentTexture = createPigmentTarget();
            if (pigmentTexture)
                pigmentTexture->setDebugName("TexPigment");
            const std::vector<uint8_t> zeros(static_cast<size_t>(size) * size, 0);
            D3D11_SUBRESOURCE_DATA heatData{zeros.data(), size, static_cast<UINT>(zeros.size())};
            heatMapTexture =
                graphics->CreateTexture(plainTexture(size, DXGI_FORMAT_R8_UNORM, D3D11_USAGE_DEFAULT), &heatData);
            if (heatMapTexture)
                heatMapTexture->setDebugName("TexHeatMap");
            radiusIndices = graphics->CreateDynamicIndexBuffer(radiusIndexCount, 4);
            radiusConstants = graphics->CreateConstantBuffer(radiusConstantBytes);
            if (radiusIndices)
                radiusIndices->setDebugName("Radius indices");
            if (radiusConstants)
                radiusConstants->setDebugName("Radius CB");
        }
        QLOG(0) << "Landscape VB created";
        if (gpu) {
            const std::vector<float> vertices = buildWaterVertices();
            const std::vector<uint32_t> indices = buildWaterPatchIndices();
            waterVB = graphics->CreateStaticVertexBuffer(vertices.data(), static_cast<uint32_t>(vertices.size() / 4), 16);
            waterTessIB = graphics->CreateStaticIndexBuffer(indices.data(), static_cast<uint32_t>(indices.size()), 4);
            if (waterVB)
                waterVB->setDebugName("water plane VB");
            if (waterTessIB)
                waterTessIB->setDebugName("water plane IB Tess");
            createShaders();
            guardedStep(QNL_HERE, [&] { createStates(); });
        }

        // The water's distance field of the finished heights, worked out while the occlusion
        // runs, so that the first frames upload it instead of running its passes.
        if (gpu)
            heightMap->prepareDistanceField();

        // 15-19: the params texture needs the occlusion bytes.
        QLOG(0) << "Wait for AO";
        waitJobsReverse(aoJobs);
        QLOG(0) << "AO done";
        QLOG(0) << "Create array";
        std::vector<uint8_t> params;
        guardedStep(QNL_HERE, "Build params", [&] { params = buildParams(); });
        QLOG(0) << "Land params";
        if (gpu)
            guardedStep(QNL_HERE, "Build params texture", [&] {
                D3D11_SUBRESOURCE_DATA data{params.data(), 4u * size, static_cast<UINT>(params.size())};
                paramsTexture = graphics->CreateTexture(
                    plainTexture(size, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_USAGE_IMMUTABLE), &data);
                if (paramsTexture)
                    paramsTexture->setDebugName("Land params");
            });
        QLOG(0) << "Landscape::init(" << size << ") done";
    });
}

RefPtr<Texture>& Landscape::getLayerTexture() {
    if (!layerTexture) {
        D3D11_SUBRESOURCE_DATA data{layerMap.data(), size, static_cast<UINT>(layerMap.size())};
        {
            std::lock_guard<std::mutex> lock(editMutex);
            layerTexture = Graphics::getInstance()->CreateTexture(
                plainTexture(size, DXGI_FORMAT_R8_UINT, D3D11_USAGE_DEFAULT), &data);
        }
        if (!layerTexture)
            return layerTexture;
        layerTexture->setDebugName("LandSplat");
        if (!layerTexture->getShaderView()) {
            QLOG_STOP << "LandSplat view FAILED!";
        }
    }
    return layerTexture;
}

} // namespace QNL
