#include "audio/Kit.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>

namespace plat::audio {

namespace {

// OpenAL keeps one current context per process; every AL call runs under this lock.
std::mutex alLock;

constexpr int loopbackRate = 44100;
constexpr int streamBufferCount = 4;
constexpr int streamBufferMs = 250;

ALenum formatOf(int channels) { return channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16; }

class OpenAlBackend : public Backend {
public:
    ~OpenAlBackend() override {
        std::lock_guard<std::mutex> lock(alLock);
        alcMakeContextCurrent(nullptr);
        if (context_)
            alcDestroyContext(context_);
        if (device_)
            alcCloseDevice(device_);
    }

    bool open(bool loopback) {
        loopback_ = loopback;
        std::lock_guard<std::mutex> lock(alLock);
        if (loopback) {
            auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
                alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
            renderSamples_ = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(
                alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
            if (!openLoopback || !renderSamples_)
                return false;
            device_ = openLoopback(nullptr);
            if (!device_)
                return false;
            const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                                         ALC_SHORT_SOFT, ALC_FREQUENCY, loopbackRate, 0};
            context_ = alcCreateContext(device_, attributes);
        } else {
            device_ = alcOpenDevice(nullptr);
            if (!device_)
                return false;
            context_ = alcCreateContext(device_, nullptr);
        }
        return context_ && alcMakeContextCurrent(context_);
    }

    const char* name() const override { return loopback_ ? "loopback" : "openal"; }

    bool prepareSource(SourceImpl& source) override {
        if (source.channels > 2)
            return false;
        if (source.streamed)
            return true;
        std::lock_guard<std::mutex> lock(alLock);
        alcMakeContextCurrent(context_);
        alGetError();
        alGenBuffers(1, &source.alBuffer);
        alBufferData(source.alBuffer, formatOf(source.channels), source.pcm.data(),
                     static_cast<ALsizei>(source.pcm.size() * sizeof(int16_t)), source.rate);
        if (alGetError() != AL_NO_ERROR) {
            alDeleteBuffers(1, &source.alBuffer);
            source.alBuffer = 0;
            return false;
        }
        return true;
    }

    void releaseSource(SourceImpl& source) override {
        if (!source.alBuffer)
            return;
        std::lock_guard<std::mutex> lock(alLock);
        alcMakeContextCurrent(context_);
        alDeleteBuffers(1, &source.alBuffer);
        source.alBuffer = 0;
    }

    bool start(SoundImpl& sound, uint64_t) override {
        if (sound.source->streamed) {
            sound.stream = openPcmStream(sound.source->path);
            if (!sound.stream)
                return false;
        }
        std::lock_guard<std::mutex> lock(alLock);
        alcMakeContextCurrent(context_);
        alGetError();
        alGenSources(1, &sound.alSource);
        if (alGetError() != AL_NO_ERROR)
            return false;
        if (sound.stream) {
            alGenBuffers(streamBufferCount, sound.alStreamBuffers);
            for (ALuint buffer : sound.alStreamBuffers)
                if (!fill(sound, buffer))
                    break;
        } else {
            alSourcei(sound.alSource, AL_BUFFER, static_cast<ALint>(sound.source->alBuffer));
            alSourcei(sound.alSource, AL_LOOPING, sound.looped ? AL_TRUE : AL_FALSE);
        }
        parameters(sound);
        if (!sound.paused)
            alSourcePlay(sound.alSource);
        return alGetError() == AL_NO_ERROR;
    }

    void release(SoundImpl& sound) override {
        if (!sound.alSource)
            return;
        std::lock_guard<std::mutex> lock(alLock);
        alcMakeContextCurrent(context_);
        alSourceStop(sound.alSource);
        alSourcei(sound.alSource, AL_BUFFER, 0);
        alDeleteSources(1, &sound.alSource);
        sound.alSource = 0;
        if (sound.stream) {
            alDeleteBuffers(streamBufferCount, sound.alStreamBuffers);
            sound.stream.reset();
        }
    }

    void applyPaused(SoundImpl& sound) override {
        std::lock_guard<std::mutex> lock(alLock);
        alcMakeContextCurrent(context_);
        if (sound.paused)
            alSourcePause(sound.alSource);
        else
            alSourcePlay(sound.alSource);
    }

    void applyParameters(SoundImpl& sound) override {
        std::lock_guard<std::mutex> lock(alLock);
        alcMakeContextCurrent(context_);
        parameters(sound);
    }

    void setListener(const vec3df& position, const vec3df& look, const vec3df& velocity, const vec3df& up) override {
        std::lock_guard<std::mutex> lock(alLock);
        alcMakeContextCurrent(context_);
        // The game's left-handed coordinates become right-handed ones.
        alListener3f(AL_POSITION, position.X, position.Y, -position.Z);
        alListener3f(AL_VELOCITY, velocity.X, velocity.Y, -velocity.Z);
        const ALfloat orientation[] = {look.X, look.Y, -look.Z, up.X, up.Y, -up.Z};
        alListenerfv(AL_ORIENTATION, orientation);
    }

    bool update(SoundImpl& sound, uint64_t) override {
        if (!sound.alSource)
            return false;
        std::lock_guard<std::mutex> lock(alLock);
        alcMakeContextCurrent(context_);
        ALint state = AL_INITIAL;
        if (sound.stream) {
            ALint processed = 0;
            alGetSourcei(sound.alSource, AL_BUFFERS_PROCESSED, &processed);
            while (processed-- > 0) {
                ALuint buffer = 0;
                alSourceUnqueueBuffers(sound.alSource, 1, &buffer);
                ALint size = 0;
                alGetBufferi(buffer, AL_SIZE, &size);
                sound.streamFramesDone += static_cast<uint64_t>(size) / (2u * static_cast<unsigned>(sound.source->channels));
                fill(sound, buffer);
            }
            ALint queued = 0;
            alGetSourcei(sound.alSource, AL_BUFFERS_QUEUED, &queued);
            alGetSourcei(sound.alSource, AL_SOURCE_STATE, &state);
            if (state == AL_STOPPED) {
                if (queued == 0 && sound.streamEnded)
                    return true;
                if (queued > 0)
                    alSourcePlay(sound.alSource); // ran dry before the refill
            }
            return false;
        }
        alGetSourcei(sound.alSource, AL_SOURCE_STATE, &state);
        return state == AL_STOPPED;
    }

    uint32_t positionMs(SoundImpl& sound) override {
        if (!sound.alSource)
            return 0;
        std::lock_guard<std::mutex> lock(alLock);
        alcMakeContextCurrent(context_);
        ALint offset = 0;
        alGetSourcei(sound.alSource, AL_SAMPLE_OFFSET, &offset);
        uint64_t frames = static_cast<uint64_t>(offset);
        if (sound.stream && sound.source->frames > 0)
            frames = (sound.streamFramesDone + frames) % sound.source->frames;
        return static_cast<uint32_t>(frames * 1000 / static_cast<uint64_t>(sound.source->rate));
    }

    bool renders() const override { return loopback_; }
    int renderRate() const override { return loopbackRate; }

    void render(size_t frames, std::vector<int16_t>& out) override {
        std::lock_guard<std::mutex> lock(alLock);
        alcMakeContextCurrent(context_);
        const size_t at = out.size();
        out.resize(at + frames * 2);
        renderSamples_(device_, out.data() + at, static_cast<ALCsizei>(frames));
    }

private:
    // Queues the next stretch of the stream into buffer; false at the end of a sound
    // that does not loop. Caller holds alLock with the context current.
    bool fill(SoundImpl& sound, ALuint buffer) {
        if (sound.streamEnded)
            return false;
        const int channels = sound.source->channels;
        const size_t frames = static_cast<size_t>(sound.source->rate) * streamBufferMs / 1000;
        chunk_.resize(frames * static_cast<size_t>(channels));
        size_t got = 0;
        while (got < frames) {
            size_t n = sound.stream->read(chunk_.data() + got * static_cast<size_t>(channels), frames - got);
            if (n == 0) {
                if (sound.looped && sound.source->frames > 0 && sound.stream->rewind())
                    continue;
                break;
            }
            got += n;
        }
        if (got < frames && !sound.looped)
            sound.streamEnded = true;
        if (got == 0)
            return false;
        alBufferData(buffer, formatOf(channels), chunk_.data(), static_cast<ALsizei>(got * channels * sizeof(int16_t)),
                     sound.source->rate);
        alSourceQueueBuffers(sound.alSource, 1, &buffer);
        return true;
    }

    void parameters(SoundImpl& sound) {
        alSourcef(sound.alSource, AL_GAIN, sound.volume);
        alSourcef(sound.alSource, AL_REFERENCE_DISTANCE, sound.minDistance);
        if (sound.is3D) {
            alSourcei(sound.alSource, AL_SOURCE_RELATIVE, AL_FALSE);
            alSource3f(sound.alSource, AL_POSITION, sound.position.X, sound.position.Y, -sound.position.Z);
        } else {
            alSourcei(sound.alSource, AL_SOURCE_RELATIVE, AL_TRUE);
            alSource3f(sound.alSource, AL_POSITION, 0.0f, 0.0f, 0.0f);
        }
    }

    bool loopback_ = false;
    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
    LPALCRENDERSAMPLESSOFT renderSamples_ = nullptr;
    std::vector<int16_t> chunk_;
};

} // namespace

std::unique_ptr<Backend> makeOpenAlBackend(bool loopback) {
    auto backend = std::make_unique<OpenAlBackend>();
    if (!backend->open(loopback))
        return nullptr;
    return backend;
}

} // namespace plat::audio
