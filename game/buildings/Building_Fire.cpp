// Fire, smoke and the building's emitter: catching fire, spreading it, burning damage and
// going out, the looping fire sound, and the one emitter that shows chimney smoke or flames
// at the model's "Smoke_" or "Fire_" pivot.
#include "game/buildings/Building.h"

#include "game/app/Brackenmoor.h"
#include "game/app/SoundEngine.h"
#include "game/config/BuildingConfig.h"
#include "game/config/GameConfig.h"
#include "game/config/LanguageManager.h"
#include "game/frame/EventSystem.h"
#include "game/map/GameMap.h"
#include "game/ui/WindowLogs.h"
#include "game/world/Game.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>
#include <engine/core/MathUtils.h>
#include <engine/core/StringUtils.h>
#include <engine/render/Graphics.h>
#include <engine/scene/Emitter.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <engine/core/RandomStream.h>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>

namespace QNL {

std::vector<EmitterParam> smokeEmitterParams;
std::vector<EmitterParam> fireEmitterParams;

namespace {

constexpr int eventBuildingFire = 16;
constexpr uint32_t fireDamagePeriodMs = 500;
constexpr float fireChanceMin = 0.0001f;
constexpr const char* fireSoundFile = "sounds/building_fire.ogg";
constexpr const wchar_t* smokeGradientFile = L"cfg/grad/smoke.xml";
constexpr const wchar_t* fireGradientFile = L"cfg/grad/fire.xml";
constexpr const wchar_t* smokeTextureFile = L"textures/Smoke-diffa.DDS";
constexpr const wchar_t* smokeSpareTextureFile = L"textures/Smoke01-diffa.DDS";

// Serialises the creation of emitters and the loading of the shared gradients.
std::mutex emitterMutex;

// The map's emitter mutex, under which the particle pass reads the buildings' emitters and
// draws them beside the step; nothing to hold without a map.
std::unique_lock<std::mutex> fireLockMapEmitters() {
    if (!GameMap::hasInstance())
        return std::unique_lock<std::mutex>();
    return std::unique_lock<std::mutex>(GameMap::getInstance()->getEmitterMutex());
}

// A percentage from 0.00 to 100.00 in steps of 0.01.
float fireChanceRoll() {
    return static_cast<float>(randomNumber() % 10001) * 0.01f;
}

void fireLoadGradient(const wchar_t* file, std::vector<EmitterParam>& keys) {
    Gradient gradient;
    gradient.loadFromFile(file);
    if (gradient.keys.empty())
        return;
    keys.clear();
    for (const GradientKey& key : gradient.keys) {
        EmitterParam param;
        param.r = key.r;
        param.g = key.g;
        param.b = key.b;
        param.a = key.a;
        param.pos = key.pos;
        keys.push_back(param);
    }
}

Gradient fireGradientOf(const std::vector<EmitterParam>& keys) {
    Gradient gradient;
    for (const EmitterParam& param : keys)
        gradient.keys.push_back(GradientKey{param.r, param.g, param.b, param.a, param.pos});
    return gradient;
}

// The registry's texture, held by the building through the registry's own count.
std::shared_ptr<Texture> fireHoldTexture(const wchar_t* file) {
    RefPtr<Texture> texture = Graphics::getInstance()->LoadTexture(file, true);
    Texture* raw = texture.get();
    if (!raw)
        return nullptr;
    raw->addRef();
    return std::shared_ptr<Texture>(raw, [](Texture* held) { held->release(); });
}

bool fireDisastersOn() {
    return Game::instance().getGameInfo().getStartGameInfo().disastersModeActive;
}

void fireLog(const D3DXVECTOR2& position) {
    WindowLogs* logs = WindowLogs::getInstance();
    if (!logs)
        return;
    const std::wstring text = LanguageManager::getInstance()->localize(L"@log_bld_fire@");
    logs->addLog(wideToUtf16(text), LOG_DISASTER, LOG_COLOR_WARNING, &position, 0);
}

} // namespace

// --- catching fire and burning ---

void Building::startFire() {
    if (getState() != BUILDING_BUILT || !config || config->extinguishCount == 0 || hasFlag(BURNING))
        return;
    // Neighbours spread fire from other workers: only the call that sets the bit goes on.
    if (setFlag(BURNING) & BURNING)
        return;
    addEventUID(eventBuildingFire, config->name, getUID());
    fireLog(getPos());
    fireTime = 0;
    extinguishWater = 0;
    fireSpreadTimer = 0;
}

void Building::checkSpontaneousFire(uint64_t step) {
    if (!config || !fireDisastersOn())
        return;
    fireCheckTimer += static_cast<uint32_t>(step);
    if (fireCheckTimer <= config->fireCheckTime || hasFlag(BURNING))
        return;
    if (config->fireChance > fireChanceMin && config->fireChance > fireChanceRoll())
        startFire();
    fireCheckTimer -= config->fireCheckTime;
}

void Building::updateFire(uint64_t step) {
    if (!config || getState() != BUILDING_BUILT || !hasFlag(BURNING))
        return;
    fireSpreadTimer = step > fireSpreadTimer ? 0 : fireSpreadTimer - static_cast<uint32_t>(step);
    if (fireSpreadTimer == 0) {
        fireSpreadTimer = config->fireSpreadTime;
        if (config->fireRadius > 0.0f) {
            const ObjectList<Building> near =
                GameMap::getInstance()->getBuildingsInRadius(getPos(), config->fireRadius * config->fireRadius);
            for (const std::shared_ptr<Building>& other : near) {
                const BuildingConfig* otherConfig = other->config;
                if (!otherConfig || other->hasFlag(BURNING))
                    continue;
                if (otherConfig->fireChanceBySpread > fireChanceMin &&
                    otherConfig->fireChanceBySpread >= fireChanceRoll())
                    other->startFire();
            }
        }
    }
    if (extinguishWater >= config->extinguishCount) {
        resetFlag(BURNING);
        return;
    }
    const float perPeriod = GameConfig::getInstance()->params.getFloat("fireDamage") * fireDamagePeriodMs;
    // The whole periods of the time burnt are paid in one request (a loaded time may be large).
    constexpr uint64_t most = std::numeric_limits<uint32_t>::max();
    // A configured damage below 1 (or no number) burns 1 a period, one beyond 32 bits all at once.
    const uint32_t amount = std::max<uint32_t>(1u, truncateToUint32(perPeriod));
    const uint64_t burnt = fireTime + std::min(step, most);
    const uint64_t periods = burnt / fireDamagePeriodMs;
    fireTime = static_cast<uint32_t>(burnt % fireDamagePeriodMs);
    if (periods != 0)
        damage(static_cast<float>(periods >= most / amount ? most : periods * amount), false);
}

// --- sound ---

void Building::updateFireSound() {
    if (!hasFlag(BURNING)) {
        if (fireSound)
            stopFireSound();
        return;
    }
    if (!fireSound) {
        SoundEngine* sound = SoundEngine::getInstance();
        if (sound->hasDevice()) {
            const D3DXVECTOR3 at = getBuildingCenter();
            fireSound = sound->play3D(fireSoundFile, irrklang::vec3df(at.x, at.y + getBuildingHeight(), at.z), true,
                                      false);
        }
    }
    if (fireSound)
        fireSound->setVolume(soundVolume);
}

void Building::stopFireSound() {
    if (!fireSound)
        return;
    fireSound->stop();
    fireSound->drop();
    fireSound = nullptr;
}

// --- the emitter ---

void Building::updateEmitters() {
    if (funcMask & (1u << BF_UPDATE_EMITTER)) {
        luaCall("updateEmitter");
        return;
    }
    if (!updateEmitterFlag)
        return;
    if (hasFlag(BURNING))
        enableFire(true);
    else
        enableSmoke(heatingTimer > 0);
}

namespace {

// The first pivot whose name starts with prefix.
bool fireFirstPivot(const Building& building, const char* prefix, Pivot& out) {
    const size_t length = std::strlen(prefix);
    std::lock_guard<std::mutex> lock(building.pivotsMutex);
    for (const std::shared_ptr<Pivot>& pivot : building.pivots)
        if (pivot->name.compare(0, length, prefix) == 0) {
            out = *pivot;
            return true;
        }
    return false;
}

void fireSwitchOff(Emitter* emitter, int32_t& mode) {
    if (emitter && mode != 0) {
        mode = 0;
        emitter->enabled = 0;
    }
}

// Smoke takes the scene's light (lit); flames glow.
void fireShowAt(Emitter& emitter, const Pivot& pivot, float bornRate, const std::vector<EmitterParam>& colours,
                const D3DXVECTOR3& speed, const D3DXVECTOR3& speedVariation, bool lit) {
    std::shared_ptr<EmitVolume> volume = std::make_shared<EmitVolumeCube>(pivot.size.x, pivot.size.y, pivot.size.z);
    Gradient colour = fireGradientOf(colours);
    // The particle pass reads and draws the emitter beside the step, under its lock.
    std::lock_guard<std::mutex> lock(emitter.lock);
    emitter.enabled = 1;
    emitter.position = pivot.position;
    emitter.volume = std::move(volume);
    emitter.setBornRate(bornRate);
    emitter.particleSize = 4.0f;
    emitter.particleSizeVariation = 1.0f;
    emitter.lifetimeColor = std::move(colour);
    emitter.speed = speed;
    emitter.speedVariation = speedVariation;
    emitter.lit = lit;
}

} // namespace

void Building::enableSmoke(bool on) {
    if (!on) {
        fireSwitchOff(emitter, emitterMode);
        return;
    }
    if (emitterMode == 1)
        return;
    emitterMode = 1;
    Pivot pivot;
    if (!fireFirstPivot(*this, "Smoke_", pivot)) {
        QLOG(2) << "Building has no pivots [Smoke_XXX]";
        return;
    }
    ensureEmiterLoaded();
    fireShowAt(*emitter, pivot, 10.0f / 3.0f, smokeEmitterParams, D3DXVECTOR3(0.0f, 1.5f, 0.0f),
               D3DXVECTOR3(0.1f, 0.2f, 0.1f), true);
}

void Building::enableFire(bool on) {
    if (!on) {
        fireSwitchOff(emitter, emitterMode);
        return;
    }
    if (emitterMode == 2)
        return;
    emitterMode = 2;
    Pivot pivot;
    if (!fireFirstPivot(*this, "Fire_", pivot)) {
        QLOG(2) << "Building [" << (config ? config->name : std::string("unknown name, have not cfg"))
                << "] has no pivots [Fire_XXX]";
        return;
    }
    // The flames are born over the pivot's floor: a prefab (from a mod, say) that gives it none
    // shows no flames; the fire burns all the same.
    const float bornRate = 2.0f * std::fabs(pivot.size.x * pivot.size.z);
    if (!(bornRate > 0.0f)) {
        QLOG(3) << "Building [" << (config ? config->name : std::string("unknown name, have not cfg")) << "] prefab ["
                << wideToUtf8(getStatePrefabName()) << "]: pivot [" << pivot.name << "] has no size, no flames shown";
        if (emitter)
            emitter->enabled = 0;
        return;
    }
    ensureEmiterLoaded();
    fireShowAt(*emitter, pivot, bornRate, fireEmitterParams,
               D3DXVECTOR3(0.0f, 2.2f, 0.0f), D3DXVECTOR3(0.1f, 0.5f, 0.1f), false);
}

void Building::ensureEmiterLoaded() {
    guardedStep(QNL_HERE, "Building.ensureEmiterLoaded", [&] {
        if (emitter)
            return;
        // The height may come from the script: asked before the shared lock is taken.
        const D3DXVECTOR3 position = getPos3D();
        std::lock_guard<std::mutex> lock(emitterMutex);
        std::unique_ptr<Emitter> made(new Emitter(position));
        made->enabled = 0;
        made->volume = std::make_shared<EmitVolumeCube>(0.1f, 0.1f, 0.1f);
        made->particleSize = 4.0f;
        made->particleSizeVariation = 1.0f;
        made->speed = D3DXVECTOR3(0.0f, 1.5f, 0.0f);
        made->speedVariation = D3DXVECTOR3(0.1f, 0.2f, 0.1f);
        made->acceleration = D3DXVECTOR3(0.1f, -0.1f, 0.1f);
        made->lifeTime = 8.0f;
        made->lifeTimeVariation = 2.0f;
        made->startAngle = 0.0f;
        made->startAngleVariation = 10.0f;
        made->setBornRate(10.0f);
        // Without the render root (no frame is ever drawn) there is nothing to load them into.
        if (Graphics::hasInstance()) {
            smokeTextures[0] = fireHoldTexture(smokeSpareTextureFile);
            smokeTextures[1] = fireHoldTexture(smokeTextureFile);
            made->texture = RefPtr<Texture>(smokeTextures[1].get());
        }
        if (smokeEmitterParams.empty())
            fireLoadGradient(smokeGradientFile, smokeEmitterParams);
        if (fireEmitterParams.empty())
            fireLoadGradient(fireGradientFile, fireEmitterParams);
        ParamCurve size;
        size.points.push_back(CurvePoint{0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0});
        size.points.push_back(CurvePoint{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0});
        size.bake();
        made->lifetimeSize = size;
        // Lock order: the creation mutex, then the map's emitter mutex.
        const std::unique_lock<std::mutex> published = fireLockMapEmitters();
        emitter = made.release();
    });
}

void Building::deleteEmitter() {
    // Not while the particle pass draws it. Never called under the map's building-list lock,
    // which the pass takes inside the emitter mutex.
    const std::unique_lock<std::mutex> lock = fireLockMapEmitters();
    delete emitter;
    emitter = nullptr;
    emitterMode = 0;
}

} // namespace QNL
