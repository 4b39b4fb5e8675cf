// The map's particles: the dust emitter that bursts where buildings are placed and where
// disasters pass, the advance of the buildings' smoke and fire emitters, and the drawing of
// both with the particle shaders.
#include "game/map/GameMap.h"

#include "game/app/Brackenmoor.h"
#include "game/buildings/Building.h"
#include "game/terrain/HeightMap.h"

#include <engine/core/FS.h>
#include <engine/core/Guarded.h>
#include <engine/core/Log.h>
#include <engine/render/Graphics.h>
#include <engine/render/RenderDevice.h>
#include <engine/render/RenderView.h>
#include <engine/scene/Camera.h>
#include <engine/scene/Emitter.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>

namespace QNL {

namespace {

constexpr const wchar_t* dustParamsFile = L"cfg/grad/tornado.xml";
constexpr const wchar_t* dustGradientFile = L"cfg/grad/ground.xml";
constexpr const wchar_t* dustTextureFile = L"textures/Dust-diffa.dds";
constexpr const wchar_t* particleShaderFile = L"shaders/particle.hlsl";

// Up to count numbers of a top-level element's text, those missing 0; false, with out
// untouched, when there is no such element.
bool dustReadNumbers(const pugi::xml_document& document, const char* name, float* out, int count) {
    const pugi::xml_node element = document.child(name);
    if (!element)
        return false;
    std::istringstream in(element.text().get());
    for (int i = 0; i < count; ++i)
        if (!(in >> out[i]))
            out[i] = 0.0f;
    return true;
}

void dustReadParameters(Emitter& emitter) {
    const FileData file = FS::readFile(dustParamsFile);
    pugi::xml_document document;
    if (!file.data || !document.load_buffer(file.data.get(), file.size)) {
        QLOG(2) << "Load XMl config for tornado particles FAILED!";
        return;
    }
    // A missing element keeps the emitter's own value.
    float v[3];
    if (dustReadNumbers(document, "accel", v, 3))
        emitter.acceleration = D3DXVECTOR3(v[0], v[1], v[2]);
    if (dustReadNumbers(document, "speed", v, 3))
        emitter.speed = D3DXVECTOR3(v[0], v[1], v[2]);
    if (dustReadNumbers(document, "speedVar", v, 3))
        emitter.speedVariation = D3DXVECTOR3(v[0], v[1], v[2]);
    if (dustReadNumbers(document, "rotoSpeed", v, 2)) {
        emitter.particleRotation = v[0];
        emitter.particleRotationVariation = v[1];
    }
    if (dustReadNumbers(document, "size", v, 2)) {
        emitter.particleSize = v[0];
        emitter.particleSizeVariation = v[1];
    }
    if (dustReadNumbers(document, "angle", v, 2)) {
        emitter.startAngle = v[0];
        emitter.startAngleVariation = v[1];
    }
}

} // namespace

// The particle shaders of shaders/particle.hlsl, made on the render thread's first draw.
struct GameMap::ParticleShaders {
    RefPtr<VertexShader> vertex;
    RefPtr<GeometryShader> geometry;
    RefPtr<PixelShader> pixelDepth;
    RefPtr<PixelShader> pixel;
};

void GameMap::initBuildEmitter() {
    std::lock_guard<std::mutex> lock(dustEmitterMutex_);
    if (dustEmitter_)
        return;
    std::shared_ptr<Emitter> emitter = std::make_shared<Emitter>(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    if (!emitter)
        QLOG_STOP << "ERROR! Can't create build emitter";
    dustReadParameters(*emitter);
    emitter->lifetimeColor.loadFromFile(dustGradientFile);
    ParamCurve size;
    size.points = {CurvePoint{0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0},
                   CurvePoint{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0}};
    size.bake();
    emitter->lifetimeSize = size;
    // Without the render root nothing is ever drawn, and there is nothing to load into.
    if (Graphics::hasInstance())
        emitter->setTexture(Graphics::getInstance()->LoadTexture(dustTextureFile, false));
    dustVolume_ = std::make_shared<EmitVolumeAngleCube>();
    if (!dustVolume_)
        QLOG_STOP << "ERROR! Can't create build smoke volume";
    emitter->volume = dustVolume_;
    emitter->enabled = false;
    // Dust takes the scene's light.
    emitter->lit = true;
    dustEmitter_ = std::move(emitter);
}

uint32_t GameMap::emitDustBurst(float n) {
    // A burst that is no number has no size; one is never more than the emitter draws.
    if (!std::isfinite(n))
        return 0;
    const float size = std::min(n, static_cast<float>(Emitter::maxDrawnParticles));
    uint32_t emitted = 0;
    while (static_cast<float>(emitted) < size) {
        dustEmitter_->emitParticle();
        ++emitted;
    }
    return emitted;
}

void GameMap::emitBuildDust(float width, float length, float angle, float x, float z) {
    // The renderer draws the dust under the same lock.
    std::lock_guard<std::mutex> lock(emitterMutex_);
    initBuildEmitter();
    const float n = 2.0f * width * length;
    // An empty box has no rate to set (the emitter refuses 0) and no particle to emit.
    if (!(n > 0.0f))
        return;
    dustVolume_->sizeX = width;
    dustVolume_->sizeY = 0.0f;
    dustVolume_->sizeZ = length;
    dustVolume_->angle = angle;
    const float h = hasLandscape() ? getHeightMap().getHeight(x, z) : 0.0f;
    dustEmitter_->position = D3DXVECTOR3(x, h, z);
    dustEmitter_->setBornRate(n);
    emitDustBurst(n);
}

void GameMap::emitAreaDust(int x0, int y0, int x1, int y1, float intensity) {
    std::lock_guard<std::mutex> lock(emitterMutex_);
    initBuildEmitter();
    // 64 bits hold any side; the burst itself is capped.
    const float w = static_cast<float>(static_cast<int64_t>(x1) - static_cast<int64_t>(x0) + 1);
    const float l = static_cast<float>(static_cast<int64_t>(y1) - static_cast<int64_t>(y0) + 1);
    uint32_t emitted = 0;
    // An empty or reversed rectangle has no rate and no particle.
    if (w > 0.0f && l > 0.0f) {
        dustVolume_->sizeX = w;
        dustVolume_->sizeY = 0.0f;
        dustVolume_->sizeZ = l;
        dustVolume_->angle = 0.0f;
        const float cx = static_cast<float>(x0) + w * 0.5f, cz = static_cast<float>(y0) + l * 0.5f;
        const float h = hasLandscape() ? getHeightMap().getHeight(cx, cz) : 0.0f;
        dustEmitter_->position = D3DXVECTOR3(cx, h, cz);
        dustEmitter_->setBornRate(2.0f * w * l);
        emitted = emitDustBurst(2.0f * w * l * intensity);
    }
    lastDust_ = DustEmission{x0, y0, x1, y1, emitted};
    dustParticles_ += emitted;
    ++dustEmissions_;
}

GameMap::DustEmission GameMap::getLastDustEmission() const {
    std::lock_guard<std::mutex> lock(emitterMutex_);
    return lastDust_;
}

uint64_t GameMap::getDustParticleCount() const {
    std::lock_guard<std::mutex> lock(emitterMutex_);
    return dustParticles_;
}

uint64_t GameMap::getDustEmissionCount() const {
    std::lock_guard<std::mutex> lock(emitterMutex_);
    return dustEmissions_;
}

void GameMap::updateBuildSmokeEmitter(float seconds) {
    // Bursts from the main thread's tools change the dust emitter under this lock.
    std::lock_guard<std::mutex> lock(emitterMutex_);
    if (dustEmitter_)
        dustEmitter_->update(seconds);
}

void GameMap::updateEmitter(uint64_t frameMs) {
    guardedStep(QNL_HERE, "GameMap.updateEmitter", [&] {
        std::lock_guard<std::mutex> lock(emitterMutex_);
        const float seconds = static_cast<float>(frameMs) * 0.001f;
        for (const std::shared_ptr<Building>& building : buildings_)
            if (building->emitter)
                building->emitter->update(seconds);
    });
}

void GameMap::makeParticleShaders() {
    if (particleShaders_)
        return;
    auto shaders = std::make_shared<ParticleShaders>();
    Graphics* graphics = Graphics::getInstance();
    const std::string source = FS::readFile(particleShaderFile).toString();
    shaders->pixelDepth = graphics->CreatePixelShader(source, "Particles PS", "ps_main", "ps_5_0");
    shaders->pixel = graphics->CreatePixelShader(source, "Particles PS NoZ", "ps_mainNoZ", "ps_5_0");
    shaders->geometry = graphics->CreateGeometryShader("#define GS\n" + source, "Particles GS", "gs_main", "gs_5_0");
    shaders->vertex = graphics->CreateVertexShader(source, "Particles VS", "vs_main", "vs_5_0");
    // The emitters' vertex: (x, y, z, size), (age, 0, angle, 0), colour.
    static const D3D11_INPUT_ELEMENT_DESC layout[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"TEXCOORD", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 16, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"COLOR", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 32, D3D11_INPUT_PER_VERTEX_DATA, 0},
    };
    if (shaders->vertex)
        shaders->vertex->overrideLayout(layout, 3);
    particleShaders_ = shaders;
}

void GameMap::bindParticleShaders(RenderDevice& device, bool depth) {
    makeParticleShaders();
    device.setVertexShader(particleShaders_->vertex);
    device.setGeometryShader(particleShaders_->geometry);
    device.setPixelShader(depth ? particleShaders_->pixelDepth : particleShaders_->pixel);
    if (depth && particleShaders_->pixelDepth) {
        const int slot = particleShaders_->pixelDepth->getResourceSlot("texDepth").BindPoint;
        device.bindPSTexture(static_cast<uint32_t>(slot),
                             renderView ? renderView->getDepthStencil() : RefPtr<Texture>());
    }
}

void GameMap::renderEmitters(RenderDevice& device, const Camera& camera) {
    // Beside the step. Lock order: emitterMutex_, buildingsListMutex_, an emitter's own lock.
    // The step inserts and erases buildings under the list lock, publishes and deletes their
    // emitters under emitterMutex_ and sets an emitter's fields under its own lock.
    std::lock_guard<std::mutex> lock(emitterMutex_);
    const Frustum frustum = camera.frustum;
    const D3DXVECTOR3 eye = camera.eye;
    std::vector<std::pair<float, Emitter*>> visible;
    {
        std::lock_guard<std::mutex> list(buildingsListMutex_);
        for (const std::shared_ptr<Building>& building : buildings_) {
            Emitter* emitter = building->emitter;
            if (!emitter)
                continue;
            std::lock_guard<std::mutex> fields(emitter->lock);
            if (emitter->getParticleCount() == 0)
                continue;
            const EmitterBounds box = emitter->getBounds();
            if (!Frustum::intersectsBox(frustum, box.boxMin, box.boxMax))
                continue;
            const D3DXVECTOR3 d = emitter->position - eye;
            visible.emplace_back(d.x * d.x + d.y * d.y + d.z * d.z, emitter);
        }
    }
    std::sort(visible.begin(), visible.end(),
              [](const std::pair<float, Emitter*>& l, const std::pair<float, Emitter*>& r) {
                  return l.first > r.first;
              });
    bindParticleShaders(device, true);
    const int32_t slot = particleShaders_->pixelDepth
                             ? particleShaders_->pixelDepth->getResourceSlot("texColor").BindPoint
                             : -1;
    if (dustEmitter_)
        dustEmitter_->render(device, slot);
    for (const std::pair<float, Emitter*>& entry : visible)
        entry.second->render(device, slot);
    device.setGeometryShader(RefPtr<GeometryShader>());
}

} // namespace QNL
