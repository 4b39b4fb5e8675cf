// The sound kit's inner objects: the engine core shared by the engine and its sounds,
// sources, sounds and the output backends.
#pragma once

#include "plat/sound.h"

#include "audio/Decoder.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace plat::audio {

using namespace irrklang;

struct Core;

class SourceImpl : public ISoundSource {
public:
    ~SourceImpl() override = default;
    const ik_c8* getName() override { return name.c_str(); }
    ik_u32 getPlayLength() override { return lengthMs(); }
    uint32_t lengthMs() const { return rate > 0 ? static_cast<uint32_t>(frames * 1000 / static_cast<uint64_t>(rate)) : 0; }

    std::string name;
    std::string path;
    int rate = 0;
    int channels = 0;
    uint64_t frames = 0;
    bool streamed = false;
    std::vector<int16_t> pcm; // whole sources only
    uint32_t alBuffer = 0;
};

class SoundImpl : public ISound {
public:
    SoundImpl(std::shared_ptr<Core> core, SourceImpl* source);
    ~SoundImpl() override;

    ISoundSource* getSoundSource() override { return source; }
    void setIsPaused(bool paused) override;
    bool getIsPaused() override;
    void stop() override;
    ik_f32 getVolume() override;
    void setVolume(ik_f32 volume) override;
    void setMinDistance(ik_f32 distance) override;
    ik_f32 getMinDistance() override;
    void setPosition(vec3df position) override;
    vec3df getPosition() override;
    bool isFinished() override;
    bool isLooped() override;
    ik_u32 getPlayLength() override { return source->lengthMs(); }
    ik_u32 getPlayPosition() override;
    ik_f32 getPlaybackSpeed() override { return 1.0f; }
    bool setSoundStopEventReceiver(ISoundStopEventReceiver* receiver, void* userData) override;

    // All below guarded by the core's mutex.
    std::shared_ptr<Core> core;
    SourceImpl* source;
    bool looped = false;
    bool paused = false;
    bool is3D = false;
    bool finished = false;
    float volume = 1.0f;
    float minDistance = 1.0f;
    vec3df position;
    ISoundStopEventReceiver* receiver = nullptr;
    void* userData = nullptr;

    // silent backend
    uint64_t playedMs = 0;
    uint64_t lastMs = 0;
    // OpenAL backends
    uint32_t alSource = 0;
    uint32_t alStreamBuffers[4] = {};
    std::unique_ptr<PcmStream> stream;
    bool streamEnded = false;
    uint64_t streamFramesDone = 0;
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual const char* name() const = 0;
    virtual bool prepareSource(SourceImpl&) { return true; }
    virtual void releaseSource(SourceImpl&) {}
    // Starts output (paused when the sound is); false when it cannot play.
    virtual bool start(SoundImpl& sound, uint64_t nowMs) = 0;
    virtual void release(SoundImpl& sound) = 0;
    virtual void applyPaused(SoundImpl& sound) = 0;
    virtual void applyParameters(SoundImpl&) {}
    virtual void setListener(const vec3df&, const vec3df&, const vec3df&, const vec3df&) {}
    // Brings the sound up to nowMs; true when it reached its natural end.
    virtual bool update(SoundImpl& sound, uint64_t nowMs) = 0;
    virtual uint32_t positionMs(SoundImpl& sound) = 0;
    // Loopback only: renders frames (stereo) onto out.
    virtual bool renders() const { return false; }
    virtual void render(size_t, std::vector<int16_t>&) {}
    virtual int renderRate() const { return 0; }
};

std::unique_ptr<Backend> makeSilentBackend();
// Null when OpenAL cannot open the device.
std::unique_ptr<Backend> makeOpenAlBackend(bool loopback);

struct StopEvent {
    SoundImpl* sound; // holds the engine's reference, dropped after delivery
    ISoundStopEventReceiver* receiver;
    void* userData;
    E_STOP_EVENT_CAUSE reason;
};

struct Core {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable ticked;
    std::unique_ptr<Backend> backend;
    std::map<std::string, std::unique_ptr<SourceImpl>> sources;
    std::vector<SoundImpl*> playing; // each holds one reference of the engine
    std::vector<StopEvent> pending;
    bool closing = false;
    bool closed = false;
    uint64_t tickRequested = 0;
    uint64_t tickDone = 0;
    uint64_t renderStartMs = 0;  // loopback: clock at creation
    uint64_t renderedFrames = 0;
    std::vector<int16_t> captured; // loopback output, stereo
    std::thread thread;

    // Ends the sound's output and queues its stop event. Caller holds the mutex.
    void finish(SoundImpl* sound, E_STOP_EVENT_CAUSE reason);
    // Advances every playing sound to the clock. Caller holds the mutex.
    void updateLocked(uint64_t nowMs);
    void run();
};

// The engines alive in this process (for the test controls).
void registerCore(const std::shared_ptr<Core>& core);
std::vector<std::shared_ptr<Core>> liveCores();

} // namespace plat::audio
