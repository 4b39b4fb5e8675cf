#include "game/world/Lightning.h"

#include "game/app/Brackenmoor.h"
#include "game/app/SoundEngine.h"

#include <plat/sound.h>

#include <algorithm>
#include <string>

namespace QNL {

std::vector<D3DXVECTOR3> lightningBolt;

namespace {

// Thunder is at full volume within this distance and falls to nothing at four times it.
constexpr float thunderNearDistance = 200.0f;

float thunderVolume(float distance) {
    const float fade = (distance - thunderNearDistance) / (3.0f * thunderNearDistance);
    return std::clamp(1.0f - fade, 0.0f, 1.0f);
}

} // namespace

void Lightning::strike(const D3DXVECTOR3& position, float distanceToCamera) {
    pending_ = true;
    position_ = position;
    distance_ = distanceToCamera;
}

void Lightning::update() {
    if (!pending_)
        return;
    pending_ = false;

    // A zig-zag from the sky down to the strike point.
    lightningBolt.clear();
    constexpr int segments = 8;
    for (int i = 0; i <= segments; ++i) {
        const float t = static_cast<float>(i) / segments;
        const float swing = (i % 2 ? 1.0f : -1.0f) * 4.0f * (1.0f - t);
        lightningBolt.push_back({position_.x + swing, position_.y + (1.0f - t) * 300.0f, position_.z - swing});
    }

    const std::string sound = "sounds/event_thunder" + std::to_string(1 + strikes_++ % 2) + ".ogg";
    SoundEngine* engine = SoundEngine::getInstance();
    irrklang::ISound* thunder = engine->play2D(sound, false, true);
    if (!thunder)
        return;
    thunder->setVolume(soundVolume * thunderVolume(distance_));
    thunder->setIsPaused(false);
    engine->addPlayingSound(thunder);
}

void Lightning::reset() {
    pending_ = false;
    lightningBolt.clear();
}

} // namespace QNL
