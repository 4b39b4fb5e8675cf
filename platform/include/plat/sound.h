// The sound kit: a reference-counted engine, sources and playing sounds.
// Backends by BRK_AUDIO: auto (default), openal, silent, loopback, none.
#pragma once

#include <atomic>

namespace irrklang {

typedef char ik_c8;
typedef int ik_s32;
typedef unsigned int ik_u32;
typedef float ik_f32;

template <class T> struct vec3d {
    vec3d() : X(0), Y(0), Z(0) {}
    vec3d(T x, T y, T z) : X(x), Y(y), Z(z) {}
    bool operator==(const vec3d& o) const { return X == o.X && Y == o.Y && Z == o.Z; }
    bool operator!=(const vec3d& o) const { return !(*this == o); }
    T X, Y, Z;
};
typedef vec3d<ik_f32> vec3df;

enum E_SOUND_OUTPUT_DRIVER { ESOD_AUTO_DETECT = 0 };

// The option set the game passes (0x3D); the layer reads no bit of it.
enum E_SOUND_ENGINE_OPTIONS { ESEO_DEFAULT_OPTIONS = 0x3D };

// Files under 1 MiB are decoded whole, larger ones are streamed.
enum E_STREAM_MODE { ESM_AUTO_DETECT = 0 };

enum E_STOP_EVENT_CAUSE {
    ESEC_SOUND_FINISHED_PLAYING = 0,
    ESEC_SOUND_STOPPED_BY_USER = 1,
    ESEC_ENGINE_DROPPED = 2,
};

// grab adds a reference, drop releases one; the last drop deletes. Counts are atomic.
class IRefCounted {
public:
    void grab() { count_.fetch_add(1, std::memory_order_relaxed); }
    // True when this was the last reference.
    bool drop() {
        if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            delete this;
            return true;
        }
        return false;
    }
    ik_s32 getReferenceCount() const { return count_.load(std::memory_order_relaxed); }

protected:
    IRefCounted() = default;
    virtual ~IRefCounted() = default;

private:
    std::atomic<ik_s32> count_{1};
};

// A loaded file; belongs to the engine that made it.
class ISoundSource {
public:
    // The name the source was added under.
    virtual const ik_c8* getName() = 0;
    // Length in milliseconds.
    virtual ik_u32 getPlayLength() = 0;

protected:
    virtual ~ISoundSource() = default;
};

class ISound;

class ISoundStopEventReceiver {
public:
    virtual ~ISoundStopEventReceiver() = default;
    // Called on the kit's own thread, never inside the caller's stop().
    virtual void OnSoundStopped(ISound* sound, E_STOP_EVENT_CAUSE reason, void* userData) = 0;
};

// A playing sound. It stays valid, finished or not, until its last drop.
class ISound : public IRefCounted {
public:
    virtual ISoundSource* getSoundSource() = 0;
    virtual void setIsPaused(bool paused = true) = 0;
    virtual bool getIsPaused() = 0;
    virtual void stop() = 0;
    virtual ik_f32 getVolume() = 0;
    virtual void setVolume(ik_f32 volume) = 0;
    virtual void setMinDistance(ik_f32 distance) = 0;
    virtual ik_f32 getMinDistance() = 0;
    virtual void setPosition(vec3df position) = 0;
    virtual vec3df getPosition() = 0;
    virtual bool isFinished() = 0;
    virtual bool isLooped() = 0;
    // Length in milliseconds.
    virtual ik_u32 getPlayLength() = 0;
    // Position in milliseconds.
    virtual ik_u32 getPlayPosition() = 0;
    virtual ik_f32 getPlaybackSpeed() = 0;
    // The receiver is called once, when the sound stops; null removes it.
    virtual bool setSoundStopEventReceiver(ISoundStopEventReceiver* receiver, void* userData = 0) = 0;
};

class ISoundEngine : public IRefCounted {
public:
    // Paths use "/" or "\" and match without regard to case. Null when the file cannot be
    // read or decoded. The same name gives the same source.
    virtual ISoundSource* addSoundSourceFromFile(const ik_c8* fileName, E_STREAM_MODE mode = ESM_AUTO_DETECT,
                                                 bool preload = false) = 0;
    virtual ik_s32 getSoundSourceCount() = 0;
    // With track the caller gets a sound holding one reference; otherwise null is returned
    // and the sound plays to its end on its own.
    virtual ISound* play2D(ISoundSource* source, bool playLooped = false, bool startPaused = false,
                           bool track = false, bool enableSoundEffects = false) = 0;
    // Positions are the game's left-handed world coordinates.
    virtual ISound* play3D(ISoundSource* source, vec3df position, bool playLooped = false,
                           bool startPaused = false, bool track = false, bool enableSoundEffects = false) = 0;
    virtual void setListenerPosition(const vec3df& position, const vec3df& lookDirection,
                                     const vec3df& velocityPerSecond = vec3df(0, 0, 0),
                                     const vec3df& upVector = vec3df(0, 1, 0)) = 0;
    // Name of the backend in use: "openal", "silent" or "loopback".
    virtual const char* getDriverName() = 0;
};

// The engine, or null (BRK_AUDIO=none, or no backend could start).
ISoundEngine* createIrrKlangDevice(E_SOUND_OUTPUT_DRIVER driver = ESOD_AUTO_DETECT,
                                   int options = ESEO_DEFAULT_OPTIONS, const char* deviceID = 0,
                                   const char* version = "1.5.0");

} // namespace irrklang
