#include "game/render/BirdRender.h"

#include "game/map/GameMap.h"
#include "game/render/CrowRender.h"
#include "game/render/GullRender.h"
#include "game/render/Landscape.h"
#include "game/terrain/HeightMap.h"
#include "game/world/GameTime.h"

#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>
#include <engine/scene/AnimationManager.h>
#include <engine/scene/Camera.h>
#include <engine/scene/CharacterDescription.h>
#include <engine/scene/SkeletalCharacter.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <engine/core/RandomStream.h>

namespace QNL {

namespace {

constexpr float blendInSeconds = 0.2f;
constexpr float startLift = 5.0f;
constexpr float startLiftStep = 0.33333334f;
constexpr float legHalfReach = 15.5f;
constexpr float secondsPerUnit = 0.25f;
constexpr float lowestTargetGround = 0.3f;
// The longest leg whose milliseconds a signed 32-bit count holds.
constexpr float longestLegSeconds = 2147483.0f;

std::atomic<int> liveCrowRenders{0};
std::atomic<int> liveGullRenders{0};

// The land's height at x, z (0 without a land). Read under the land's edit lock: the frame's
// birds job flies beside the step, which edits the heights.
float groundAt(float x, float z) {
    const Landscape* landscape = GameMap::getInstance()->getLandscape();
    if (!landscape)
        return 0.0f;
    const std::unique_lock<std::mutex> edits = landscape->lockEdits();
    return landscape->getHeightMap().getHeight(x, z);
}

// A new leg from the bird's position to a random target near it over the terrain.
void startLeg(BirdRender::Bird& bird) {
    const float size = static_cast<float>(GameMap::getInstance()->getLandSize());
    const auto clampToMap = [size](float v) {
        if (v <= 0.0f)
            v = 0.0f;
        if (v >= size)
            v = size;
        return v;
    };
    const float x = clampToMap(bird.position.x + static_cast<float>(randomNumber() % 31) - legHalfReach);
    const float z = clampToMap(bird.position.z + static_cast<float>(randomNumber() % 31) - legHalfReach);
    const float ground = std::max(groundAt(x, z), lowestTargetGround);
    const float y = static_cast<float>(randomNumber() % 50) + ground;
    bird.direction = D3DXVECTOR3(x - bird.position.x, y - bird.position.y, z - bird.position.z);
    const float length = std::sqrt(bird.direction.x * bird.direction.x + bird.direction.y * bird.direction.y +
                                   bird.direction.z * bird.direction.z);
    const float seconds = length * secondsPerUnit;
    if (!(seconds > 0.0f && seconds < longestLegSeconds)) {
        // A target on the bird itself, or one so far (ground beyond any real height) that the
        // leg's milliseconds do not fit: stand still and choose again next time.
        bird.speed = 0.0f;
        bird.legTimeMs = 0;
        return;
    }
    bird.speed = 1.0f / seconds;
    bird.legTimeMs = static_cast<int32_t>(seconds * 1000.0f);
}

void placeCharacter(BirdRender::Bird& bird) {
    const float heading = std::atan2(bird.direction.z, bird.direction.x);
    // Turned about the vertical axis by minus the heading, then moved to the bird.
    const float c = std::cos(-heading), s = std::sin(-heading);
    const D3DXMATRIX world(c, 0.0f, -s, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, s, 0.0f, c, 0.0f, bird.position.x,
                           bird.position.y, bird.position.z, 1.0f);
    bird.character->setTransform(world);
}

} // namespace

BirdRender::~BirdRender() {
    for (Bird& bird : birds) {
        if (!bird.character)
            continue;
        bird.character->setAnimationCallback(nullptr);
        AnimationManager::getInstance()->removeCharacter(bird.character);
    }
    birds.clear();
}

void BirdRender::init(const std::wstring& characterFile, uint32_t count) {
    const Landscape* landscape = GameMap::getInstance()->getLandscape();
    const uint16_t size = landscape ? landscape->getLandSize() : GameMap::getInstance()->getLandSize();
    for (uint32_t i = 0; i < count; ++i) {
        std::unique_ptr<SkeletalCharacter> loaded = loadCharFromConfig(characterFile);
        if (!loaded)
            QLOG_STOP << "Can't create new skeletal " << wideToUtf8(characterFile);
        Bird bird;
        bird.character = AnimationManager::getInstance()->createCharacter(loaded.release());
        bird.character->update(0.0f);
        if (bird.character->getLinesCount() > 0) {
            bird.character->blendToAnimation(blendInSeconds, 0);
            bird.character->getLine(0).clampAtEnd = false;
        }
        const unsigned first = static_cast<unsigned>(randomNumber());
        const unsigned second = static_cast<unsigned>(randomNumber());
        const float x = static_cast<float>(size ? first % size : 0u);
        const float z = static_cast<float>(size ? second % size : 0u);
        const float ground = std::max(groundAt(x, z), 0.0f);
        bird.position = D3DXVECTOR3(x, static_cast<float>(randomNumber() & 127) * startLiftStep + ground + startLift, z);
        bird.direction = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        bird.legTimeMs = 0;
        bird.speed = 1.0f;
        birds.push_back(bird);
    }
}

void BirdRender::update(Bird& bird, const Camera& camera, uint32_t elapsedMs) {
    const float t = static_cast<float>(elapsedMs) * 0.001f;
    bird.position += bird.direction * (bird.speed * t);
    bird.legTimeMs -= static_cast<int32_t>(elapsedMs);
    if (bird.legTimeMs <= 0)
        startLeg(bird);
    if (!bird.character)
        return;
    bird.character->viewerPosition = camera.getPosition();
    placeCharacter(bird);
    bird.character->update(t);
}

void BirdRender::updateAll(const Camera& camera, uint32_t elapsedMs) {
    for (Bird& bird : birds)
        update(bird, camera, elapsedMs);
}

CrowRender::CrowRender() {
    ++liveCrowRenders;
}

CrowRender::~CrowRender() {
    --liveCrowRenders;
}

void CrowRender::init(uint32_t count) {
    BirdRender::init(L"anim/crow.xml", count);
}

int CrowRender::liveCount() {
    return liveCrowRenders.load();
}

GullRender::GullRender() {
    ++liveGullRenders;
}

GullRender::~GullRender() {
    --liveGullRenders;
}

void GullRender::init(uint32_t count) {
    BirdRender::init(L"anim/gull.xml", count);
}

int GullRender::liveCount() {
    return liveGullRenders.load();
}

uint32_t birdsStep() {
    return static_cast<uint32_t>(GameTime::getInstance()->getFrameStep());
}

void jobUpdateBirds(Camera* camera) {
    if (!camera)
        return;
    CrowRender::getInstance()->updateAll(*camera, birdsStep());
    GullRender::getInstance()->updateAll(*camera, birdsStep());
}

void jobUpdateBirds(Camera* camera, uint32_t step) {
    if (!camera)
        return;
    CrowRender::getInstance()->updateAll(*camera, step);
    GullRender::getInstance()->updateAll(*camera, step);
}

} // namespace QNL
