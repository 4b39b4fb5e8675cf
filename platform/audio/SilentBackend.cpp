#include "audio/Kit.h"

namespace plat::audio {

namespace {

// Plays nothing; moves each sound along by the layer clock.
class SilentBackend : public Backend {
public:
    const char* name() const override { return "silent"; }

    bool start(SoundImpl& sound, uint64_t nowMs) override {
        sound.playedMs = 0;
        sound.lastMs = nowMs;
        return true;
    }

    void release(SoundImpl&) override {}
    void applyPaused(SoundImpl&) override {}

    bool update(SoundImpl& sound, uint64_t nowMs) override {
        const uint64_t elapsed = nowMs > sound.lastMs ? nowMs - sound.lastMs : 0;
        sound.lastMs = nowMs;
        if (!sound.paused)
            sound.playedMs += elapsed;
        const uint64_t length = sound.source->lengthMs();
        if (sound.playedMs < length)
            return false;
        if (sound.looped && length > 0) {
            sound.playedMs %= length;
            return false;
        }
        return !sound.looped;
    }

    uint32_t positionMs(SoundImpl& sound) override { return static_cast<uint32_t>(sound.playedMs); }
};

} // namespace

std::unique_ptr<Backend> makeSilentBackend() { return std::make_unique<SilentBackend>(); }

} // namespace plat::audio
