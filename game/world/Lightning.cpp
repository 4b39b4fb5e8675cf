#include "game/world/Lightning.h"

#include "game/app/Brackenmoor.h"
#include "game/app/SoundEngine.h"
#include "game/buildings/Building.h"
#include "game/config/BuildingConfig.h"
#include "game/config/GameConfig.h"
#include "game/frame/EventSystem.h"
#include "game/map/GameMap.h"
#include "game/render/WorldRenderer.h"
#include "game/world/Game.h"
#include "game/world/GameTime.h"

#include <engine/core/Log.h>
#include <engine/render/Graphics.h>
#include <engine/render/RenderDevice.h>
#include <engine/render/RenderView.h>
#include <engine/scene/Camera.h>

#include <plat/sound.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <string>
#include <engine/core/RandomStream.h>

namespace QNL {

D3DXVECTOR3 lightningStrikePos{0.0f, 0.0f, 0.0f};
std::vector<D3DXVECTOR3> lightningGroundPoints;
std::atomic<uint32_t> lightningIndexCount{0};
float lightningFlash = 0.0f;

namespace {

constexpr float lightningDegree = 0.017453292f;
constexpr int lightningMaxSideBranches = 16;

// The render view's camera position; the origin without a camera.
D3DXVECTOR3 lightningCameraPosition() {
    if (renderView)
        if (const Camera* camera = renderView->getCamera())
            return camera->eye;
    return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

D3DXVECTOR3 lightningNormalize(const D3DXVECTOR3& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.0f ? v * (1.0f / length) : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

// A new branch's direction: (15 cos a, -5, 15 sin a) of length 5 for a random whole degree.
D3DXVECTOR3 lightningBranchDirection() {
    const float angle = static_cast<float>(randomNumber() % 360) * lightningDegree;
    return lightningNormalize(D3DXVECTOR3(15.0f * std::cos(angle), -5.0f, 15.0f * std::sin(angle))) * 5.0f;
}

float lightningLandScale() {
    // The scale is set with the land size; a game without one counts plain milliseconds.
    const float scale = Game::instance().getGameInfo().ecosystemTimeCoeficient;
    return scale > 0.0f ? scale : 1.0f;
}

bool lightningDisastersOn() {
    return Game::instance().getGameInfo().getStartGameInfo().disastersModeActive;
}

// One strike check of the timer.
bool lightningCheckPasses(const GameParams& params) {
    GameTime* clock = GameTime::getInstance();
    const int32_t rain = clock->getRainFallPositive();
    const int32_t rainMin = params.getInt("lightningRainfallMin");
    if (rain <= rainMin)
        return false;
    if (clock->getTemperature() <= static_cast<float>(params.getInt("lightningTemperatureMin")))
        return false;
    // A configured minimum far below 0 (a mod's) must not overflow the differences.
    const float f = static_cast<float>(static_cast<int64_t>(rain) - rainMin) /
                    static_cast<float>(35 - static_cast<int64_t>(rainMin));
    const float weight = (f + 1.0f) * f * 0.5f;
    const int r = randomNumber() % 10001;
    return !(static_cast<float>(r) * 0.01f > params.getFloat("lightningChance") / lightningLandScale() * weight);
}

// The thunder of a bolt whose top is lightningStrikePos.
void lightningThunder() {
    const std::string file = "sounds/event_thunder" + std::to_string((randomNumber() & 1) + 1) + ".ogg";
    const D3DXVECTOR3 camera = lightningCameraPosition();
    const float dx = camera.x - lightningStrikePos.x, dz = camera.z - lightningStrikePos.z;
    const float v = Lightning::thunderLoudness(std::sqrt(dx * dx + dz * dz));
    SoundEngine* engine = SoundEngine::getInstance();
    if (v <= 0.0f || !engine->hasDevice())
        return;
    irrklang::ISound* thunder = engine->play2D(file, false, true);
    if (!thunder)
        return;
    thunder->setVolume((2.0f * v * v + v) * soundVolume / 3.0f);
    thunder->setIsPaused(false);
    engine->addPlayingSound(thunder);
}

// With disasters on, at most one building under a branch's end catches fire.
void lightningSetFire() {
    if (!lightningDisastersOn())
        return;
    const float fireChance = GameConfig::getInstance()->params.getFloat("lightningFireChance");
    for (const std::shared_ptr<Building>& building : GameMap::getInstance()->getBuildings()) {
        const BuildingConfig* config = building->getConfig();
        if (!config || !(config->fireChance > 0.0001f))
            continue;
        for (const D3DXVECTOR3& point : lightningGroundPoints) {
            const D3DXVECTOR2 ground(point.x, point.z);
            if (!building->area.inBounds(ground) || !building->area.containPoint(ground))
                continue;
            const int r = randomNumber() % 10001;
            if (fireChance >= static_cast<float>(r) * 0.01f) {
                building->startFire();
                return;
            }
        }
    }
}

void lightningAddVertex(std::vector<LightningVertex>& vertices, const D3DXVECTOR3& p, const D3DXVECTOR3& dir) {
    vertices.push_back(LightningVertex{{p.x, p.y, p.z, 1.0f}, {dir.x, dir.y, dir.z, 1.0f}});
}

} // namespace

Lightning& Lightning::operator=(const Lightning& other) {
    if (this == &other)
        return *this;
    {
        std::lock_guard<std::mutex> lock(posMutex_);
        pos_ = other.getPos();
    }
    showTimeLeft_.store(other.getShowTimeLeft(), std::memory_order_relaxed);
    timer_.store(other.getTimer(), std::memory_order_relaxed);
    pending_.store(other.isPending(), std::memory_order_release);
    return *this;
}

D3DXVECTOR3 Lightning::getPos() const {
    std::lock_guard<std::mutex> lock(posMutex_);
    return pos_;
}

void Lightning::updateCataclysm(uint64_t sliceMs) {
    if (sliceMs == 0)
        return;
    const uint32_t ms = static_cast<uint32_t>(std::min<uint64_t>(sliceMs, UINT32_MAX));
    const uint32_t shown = showTimeLeft_.load(std::memory_order_relaxed);
    if (shown > 0) {
        const uint32_t left = ms > shown ? 0 : shown - ms;
        showTimeLeft_.store(left, std::memory_order_relaxed);
        if (left == 0)
            lightningIndexCount.store(0);
        return;
    }
    const GameParams& params = GameConfig::getInstance()->params;
    const uint32_t period = params.getUint("lightningTimeout");
    if (period == 0) {
        // A zero period would check without end.
        static std::atomic<bool> reported{false};
        if (!reported.exchange(true)) {
            QLOG(3) << "Error! lightningTimeout is 0: no lightning";
        }
        return;
    }
    const float landScale = lightningLandScale();
    timer_.fetch_add(static_cast<uint32_t>(static_cast<float>(ms) / landScale), std::memory_order_relaxed);
    const uint32_t land = GameMap::getInstance()->getLandSize();
    while (timer_.load(std::memory_order_relaxed) >= period) {
        timer_.fetch_sub(period, std::memory_order_relaxed);
        if (!lightningCheckPasses(params) || land == 0)
            continue;
        const uint32_t x = static_cast<uint32_t>(randomNumber()) % land;
        const uint32_t z = static_cast<uint32_t>(randomNumber()) % land;
        start(D3DXVECTOR3(static_cast<float>(x), 100.0f, static_cast<float>(z)));
    }
}

void Lightning::start(const D3DXVECTOR3& position) {
    {
        std::lock_guard<std::mutex> lock(posMutex_);
        pos_ = position;
        showTimeLeft_.store(GameConfig::getInstance()->params.getUint("lightningShowTime"), std::memory_order_relaxed);
        timer_.store(0, std::memory_order_relaxed);
        pending_.store(true, std::memory_order_release);
    }
    addEvent(21, "");
}

void Lightning::update() {
    if (showTimeLeft_.load(std::memory_order_relaxed) == 0 || !pending_.load(std::memory_order_acquire))
        return;
    pending_.store(false, std::memory_order_relaxed);
    lightningIndexCount.store(0);
    const D3DXVECTOR3 top = getPos();
    buildLightningMesh(top.x, top.y, top.z);
    lightningThunder();
    showTimeLeft_.store(GameConfig::getInstance()->params.getUint("lightningShowTime"), std::memory_order_relaxed);
    lightningSetFire();
}

void Lightning::reset() {
    lightningIndexCount.store(0);
    showTimeLeft_.store(0, std::memory_order_relaxed);
    timer_.store(0, std::memory_order_relaxed);
}

void Lightning::load(const pugi::xml_node& node) {
    uint32_t timer = node.attribute("lightning_timeout").as_uint(0);
    // A saved timer is below the period: a larger one (a damaged save) would make one check
    // per period it holds at the next update.
    const uint32_t period = GameConfig::getInstance()->params.getUint("lightningTimeout");
    if (period != 0 && timer >= period) {
        QLOG(2) << "Lightning timer " << timer << " is not below its period " << period << ": it is taken modulo it";
        timer %= period;
    }
    timer_.store(timer, std::memory_order_relaxed);
}

void Lightning::fadeFlash(uint32_t frameMs) {
    float flash = lightningFlash;
    // Once at or below 0 the flash only falls further: the clamp gives 0 all the same.
    for (uint32_t i = 0; i < frameMs && flash > 0.0f; ++i)
        flash = flash * 0.996f - 0.001f;
    lightningFlash = flash > 0.0f ? flash : 0.0f;
}

float Lightning::thunderLoudness(float distance) {
    return 1.0f - std::max(distance - 50.0f, 0.0f) * 0.002f;
}

void buildLightningMesh(float x, float y, float z) {
    const GameMap* map = GameMap::getInstance();
    lightningStrikePos = D3DXVECTOR3(x, y, z);
    lightningGroundPoints.clear();
    int sideBranches = 0;
    std::vector<LightningVertex> vertices;
    std::vector<uint32_t> indices;

    std::deque<LightningBranch> queue;
    queue.push_back(LightningBranch{D3DXVECTOR3(x, y, z), lightningBranchDirection()});
    while (!queue.empty()) {
        const LightningBranch branch = queue.front();
        queue.pop_front();
        std::vector<D3DXVECTOR3> points{branch.start};
        D3DXVECTOR3 p = branch.start;
        D3DXVECTOR3 d = branch.dir;
        float ox = 0.0f, oz = 0.0f;
        const auto step = [&]() {
            oz = static_cast<float>(randomNumber() % 100 - 50) * 0.01f;
            ox = static_cast<float>(randomNumber() % 100 - 50) * 0.01f;
            p = p + d * 0.5f + D3DXVECTOR3(ox, 0.0f, oz);
            points.push_back(p);
            if (vertices.size() + points.size() >= Lightning::maxVertices)
                QLOG_STOP << "Too many lightning vertices";
        };
        step();
        while (p.y > 0.0f && !(map->getTerrainHeight(p.x, p.z) > p.y)) {
            // Aim at the highest of 20 ground samples within reach below.
            const int reach = 1 - static_cast<int>(-0.5f * p.y);
            D3DXVECTOR2 best(p.x, p.z);
            float bestHeight = -100.0f;
            for (int i = 0; i < 20; ++i) {
                const float angle = static_cast<float>(randomNumber() % 360) * lightningDegree;
                const float r = static_cast<float>(randomNumber() % reach);
                const D3DXVECTOR2 sample(p.x + std::cos(angle) * r, p.z + std::sin(angle) * r);
                const float height = map->getTerrainHeight(sample.x, sample.y);
                if (height > bestHeight) {
                    best = sample;
                    bestHeight = height;
                }
            }
            const D3DXVECTOR3 v(best.x - p.x + ox, bestHeight - p.y, best.y - p.z + oz);
            d = lightningNormalize(lightningNormalize(v) + d * 0.9f) * 5.0f;
            if ((randomNumber() & 7) == 1 && y / p.y > 3.0f && sideBranches < lightningMaxSideBranches) {
                queue.push_back(LightningBranch{p, lightningBranchDirection()});
                ++sideBranches;
            }
            step();
        }
        lightningGroundPoints.push_back(points.back());

        const uint32_t base = static_cast<uint32_t>(vertices.size());
        for (size_t i = 0; i + 1 < points.size(); ++i) {
            lightningAddVertex(vertices, points[i], points[i + 1] - points[i]);
            indices.push_back(base + static_cast<uint32_t>(i));
            indices.push_back(base + static_cast<uint32_t>(i) + 1);
        }
        lightningAddVertex(vertices, points.back(), D3DXVECTOR3(0.0f, -1.0f, 0.0f));
        if (indices.size() >= Lightning::maxIndices)
            QLOG_STOP << "Too many lightning indices";
        if (vertices.size() >= Lightning::maxVertices)
            QLOG_STOP << "Too many lightning vertices";
    }

    if (rendererResources.lightningVB && rendererResources.lightningIB && Graphics::hasInstance() &&
        Graphics::getInstance()->hasDevice()) {
        const boost::shared_ptr<RenderDevice>& device = Graphics::getInstance()->getRenderDevice(0);
        device->updateBuffer(rendererResources.lightningVB, vertices.data(), static_cast<unsigned>(vertices.size()));
        device->updateBuffer(rendererResources.lightningIB, indices.data(), static_cast<unsigned>(indices.size()));
    }
    lightningIndexCount.store(static_cast<uint32_t>(indices.size()));

    const D3DXVECTOR3 camera = lightningCameraPosition() - D3DXVECTOR3(x, y, z);
    const float distance = std::sqrt(camera.x * camera.x + camera.y * camera.y + camera.z * camera.z);
    lightningFlash = std::max(0.0f, 1.0f - std::max(distance - 30.0f, 0.0f) / 300.0f);
}

} // namespace QNL
