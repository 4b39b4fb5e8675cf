#include "audio/Kit.h"

#include "base/Clock.h"
#include "base/Config.h"
#include "base/Faults.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>

namespace plat::audio {

namespace {

std::mutex registryLock;
std::vector<std::weak_ptr<Core>>& registry() {
    static std::vector<std::weak_ptr<Core>> cores;
    return cores;
}

uint64_t nowMs() { return base::clock::nowMilliseconds(); }

constexpr uint64_t wholeFileLimit = 1024 * 1024;
// A file below wholeFileLimit decodes whole: in blocks, to at most 64 MiB of samples.
constexpr size_t decodeBlockFrames = 16384;
constexpr size_t wholeFileSampleLimit = size_t{32} * 1024 * 1024;

class Engine : public ISoundEngine {
public:
    explicit Engine(std::unique_ptr<Backend> backend) : core_(std::make_shared<Core>()) {
        core_->backend = std::move(backend);
        core_->renderStartMs = nowMs();
        Core* core = core_.get();
        core_->thread = std::thread([core] { core->run(); });
        registerCore(core_);
    }

    ~Engine() override {
        {
            std::lock_guard<std::mutex> lock(core_->mutex);
            core_->closing = true;
        }
        core_->wake.notify_all();
        core_->thread.join();
        std::lock_guard<std::mutex> lock(core_->mutex);
        for (auto& [name, source] : core_->sources)
            core_->backend->releaseSource(*source);
        core_->backend.reset();
        core_->closed = true;
    }

    ISoundSource* addSoundSourceFromFile(const ik_c8* fileName, E_STREAM_MODE, bool) override {
        if (!fileName || !*fileName)
            return nullptr;
        std::lock_guard<std::mutex> lock(core_->mutex);
        auto known = core_->sources.find(fileName);
        if (known != core_->sources.end())
            return known->second.get();
        const std::string path = resolveSoundPath(fileName);
        if (path.empty())
            return nullptr;
        std::unique_ptr<PcmStream> stream = openPcmStream(path);
        if (!stream)
            return nullptr;
        auto source = std::make_unique<SourceImpl>();
        source->name = fileName;
        source->path = path;
        source->rate = stream->rate();
        source->channels = stream->channels();
        source->frames = stream->frames();
        struct stat st;
        source->streamed = stat(path.c_str(), &st) == 0 && static_cast<uint64_t>(st.st_size) >= wholeFileLimit;
        if (!source->streamed) {
            // The file's own frame count is not trusted (an Ogg file cut short claims any
            // length): the file is decoded block by block to its real end, within a bound.
            const size_t channels = static_cast<size_t>(source->channels);
            const size_t limit = wholeFileSampleLimit / channels;
            size_t got = 0;
            while (got < limit) {
                const size_t want = std::min(decodeBlockFrames, limit - got);
                source->pcm.resize((got + want) * channels);
                const size_t n = stream->read(source->pcm.data() + got * channels, want);
                got += std::min(n, want);
                if (n == 0)
                    break;
            }
            source->frames = got;
            source->pcm.resize(got * channels);
        }
        if (!core_->backend->prepareSource(*source))
            return nullptr;
        SourceImpl* result = source.get();
        core_->sources.emplace(fileName, std::move(source));
        return result;
    }

    ik_s32 getSoundSourceCount() override {
        std::lock_guard<std::mutex> lock(core_->mutex);
        return static_cast<ik_s32>(core_->sources.size());
    }

    ISound* play2D(ISoundSource* source, bool looped, bool paused, bool track, bool) override {
        return start(source, nullptr, looped, paused, track);
    }

    ISound* play3D(ISoundSource* source, vec3df position, bool looped, bool paused, bool track, bool) override {
        return start(source, &position, looped, paused, track);
    }

    void setListenerPosition(const vec3df& position, const vec3df& look, const vec3df& velocity,
                             const vec3df& up) override {
        std::lock_guard<std::mutex> lock(core_->mutex);
        core_->backend->setListener(position, look, velocity, up);
    }

    const char* getDriverName() override { return core_->backend->name(); }

private:
    ISound* start(ISoundSource* source, const vec3df* position, bool looped, bool paused, bool track) {
        if (!source)
            return nullptr;
        auto* impl = static_cast<SourceImpl*>(source);
        auto* sound = new SoundImpl(core_, impl);
        sound->looped = looped;
        sound->paused = paused;
        if (position) {
            sound->is3D = true;
            sound->position = *position;
        }
        {
            std::lock_guard<std::mutex> lock(core_->mutex);
            if (core_->closing || !core_->backend->start(*sound, nowMs())) {
                sound->finished = true;
                sound->drop();
                return nullptr;
            }
            if (track)
                sound->grab();
            core_->playing.push_back(sound);
        }
        return track ? sound : nullptr;
    }

    std::shared_ptr<Core> core_;
};

} // namespace

void registerCore(const std::shared_ptr<Core>& core) {
    std::lock_guard<std::mutex> lock(registryLock);
    auto& cores = registry();
    cores.erase(std::remove_if(cores.begin(), cores.end(), [](const auto& c) { return c.expired(); }), cores.end());
    cores.push_back(core);
}

std::vector<std::shared_ptr<Core>> liveCores() {
    std::lock_guard<std::mutex> lock(registryLock);
    std::vector<std::shared_ptr<Core>> result;
    for (const auto& weak : registry())
        if (auto core = weak.lock())
            result.push_back(core);
    return result;
}

void Core::finish(SoundImpl* sound, E_STOP_EVENT_CAUSE reason) {
    sound->finished = true;
    if (backend)
        backend->release(*sound);
    playing.erase(std::remove(playing.begin(), playing.end(), sound), playing.end());
    pending.push_back({sound, sound->receiver, sound->userData, reason});
    sound->receiver = nullptr;
}

void Core::updateLocked(uint64_t now) {
    if (backend->renders()) {
        const uint64_t rate = static_cast<uint64_t>(backend->renderRate());
        const uint64_t target = now > renderStartMs ? (now - renderStartMs) * rate / 1000 : 0;
        while (renderedFrames < target) {
            const size_t chunk = static_cast<size_t>(std::min<uint64_t>(target - renderedFrames, rate / 20));
            for (SoundImpl* sound : playing)
                backend->update(*sound, now);
            backend->render(chunk, captured);
            renderedFrames += chunk;
        }
    }
    std::vector<SoundImpl*> ended;
    for (SoundImpl* sound : playing)
        if (backend->update(*sound, now))
            ended.push_back(sound);
    for (SoundImpl* sound : ended)
        finish(sound, ESEC_SOUND_FINISHED_PLAYING);
}

void Core::run() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wake.wait_for(lock, std::chrono::milliseconds(10),
                      [this] { return closing || tickRequested != tickDone || !pending.empty(); });
        const uint64_t request = tickRequested;
        const bool last = closing;
        updateLocked(nowMs());
        if (last) {
            while (!playing.empty())
                finish(playing.back(), ESEC_ENGINE_DROPPED);
        }
        std::vector<StopEvent> events;
        events.swap(pending);
        lock.unlock();
        for (const StopEvent& event : events) {
            if (event.receiver)
                event.receiver->OnSoundStopped(event.sound, event.reason, event.userData);
            event.sound->drop();
        }
        lock.lock();
        tickDone = request;
        ticked.notify_all();
        if (last && pending.empty())
            return;
    }
}

SoundImpl::SoundImpl(std::shared_ptr<Core> owner, SourceImpl* src) : core(std::move(owner)), source(src) {}

SoundImpl::~SoundImpl() = default;

void SoundImpl::setIsPaused(bool value) {
    std::lock_guard<std::mutex> lock(core->mutex);
    if (finished || paused == value)
        return;
    if (core->backend)
        core->backend->update(*this, nowMs());
    paused = value;
    if (core->backend)
        core->backend->applyPaused(*this);
}

bool SoundImpl::getIsPaused() {
    std::lock_guard<std::mutex> lock(core->mutex);
    return paused;
}

void SoundImpl::stop() {
    {
        std::lock_guard<std::mutex> lock(core->mutex);
        if (finished)
            return;
        core->finish(this, ESEC_SOUND_STOPPED_BY_USER);
    }
    core->wake.notify_all();
}

ik_f32 SoundImpl::getVolume() {
    std::lock_guard<std::mutex> lock(core->mutex);
    return volume;
}

void SoundImpl::setVolume(ik_f32 value) {
    std::lock_guard<std::mutex> lock(core->mutex);
    volume = value;
    if (!finished && core->backend)
        core->backend->applyParameters(*this);
}

void SoundImpl::setMinDistance(ik_f32 distance) {
    std::lock_guard<std::mutex> lock(core->mutex);
    minDistance = distance;
    if (!finished && core->backend)
        core->backend->applyParameters(*this);
}

ik_f32 SoundImpl::getMinDistance() {
    std::lock_guard<std::mutex> lock(core->mutex);
    return minDistance;
}

void SoundImpl::setPosition(vec3df value) {
    std::lock_guard<std::mutex> lock(core->mutex);
    position = value;
    if (!finished && core->backend)
        core->backend->applyParameters(*this);
}

vec3df SoundImpl::getPosition() {
    std::lock_guard<std::mutex> lock(core->mutex);
    return position;
}

bool SoundImpl::isFinished() {
    std::lock_guard<std::mutex> lock(core->mutex);
    return finished;
}

bool SoundImpl::isLooped() {
    std::lock_guard<std::mutex> lock(core->mutex);
    return looped;
}

ik_u32 SoundImpl::getPlayPosition() {
    std::lock_guard<std::mutex> lock(core->mutex);
    if (finished || !core->backend)
        return 0;
    return core->backend->positionMs(*this);
}

bool SoundImpl::setSoundStopEventReceiver(ISoundStopEventReceiver* value, void* data) {
    std::lock_guard<std::mutex> lock(core->mutex);
    if (finished)
        return false;
    receiver = value;
    userData = data;
    return true;
}

} // namespace plat::audio

namespace irrklang {

ISoundEngine* createIrrKlangDevice(E_SOUND_OUTPUT_DRIVER, int, const char*, const char*) {
    using namespace plat;
    int64_t code = 0;
    if (base::takeFault("createIrrKlangDevice", code))
        return nullptr;
    std::string mode = base::config::get("BRK_AUDIO");
    std::unique_ptr<audio::Backend> backend;
    if (mode == "none")
        return nullptr;
    if (mode == "silent")
        backend = audio::makeSilentBackend();
    else if (mode == "loopback")
        backend = audio::makeOpenAlBackend(true);
    else if (mode == "openal")
        backend = audio::makeOpenAlBackend(false);
    else {
        backend = audio::makeOpenAlBackend(false);
        if (!backend)
            backend = audio::makeSilentBackend();
    }
    if (!backend)
        return nullptr;
    return new audio::Engine(std::move(backend));
}

} // namespace irrklang
