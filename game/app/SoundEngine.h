// The game's one owner of the sound kit: cached sources, flat and placed playback, the
// list of fire-and-forget sounds and the listener.
#pragma once

#include <plat/sound.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace QNL {

// Raised after every attempt to add a source to the cache; never lowered.
extern std::atomic<int32_t> soundSourceCount;
// Raised for every sound that play2D or play3D started, lowered when update drops one.
extern std::atomic<int32_t> playingSoundCount;

class SoundEngine {
public:
    // Creates the engine on first use; takes no lock.
    static SoundEngine* getInstance();
    static bool hasInstance();
    static void destroyInstance();

    SoundEngine();
    ~SoundEngine();
    SoundEngine(const SoundEngine&) = delete;
    SoundEngine& operator=(const SoundEngine&) = delete;

    // The cached source of a file, added on first use; null for an empty name or without a device.
    irrklang::ISoundSource* getSoundSource(const std::string& name);
    // The started sound with one reference for the caller, or null.
    irrklang::ISound* play2D(const std::string& name, bool loop, bool startPaused);
    irrklang::ISound* play3D(const std::string& name, const irrklang::vec3df& position, bool loop,
                             bool startPaused);
    // Takes over the caller's reference and releases it once the sound has finished.
    void addPlayingSound(irrklang::ISound* sound);
    // Drops the finished sounds of the playing list.
    void update();
    void setListener(const irrklang::vec3df& position, const irrklang::vec3df& viewDirection);

    // False from close() or the start of the destructor on: a track that ends on the kit's thread
    // while the engine goes starts nothing on it.
    bool hasDevice() const { return device_ != nullptr && !closing_.load(std::memory_order_acquire); }
    irrklang::ISoundEngine* device() const { return device_; }
    size_t playingListSize();
    // Marks the engine as closing: nothing is played on it any more.
    void close() { closing_.store(true, std::memory_order_release); }

private:
    std::mutex playingLock_;
    std::mutex sourceLock_;
    std::vector<irrklang::ISound*> playing_;
    irrklang::ISoundEngine* device_ = nullptr;
    std::atomic<bool> closing_{false};
    std::map<std::string, irrklang::ISoundSource*> sources_;
};

} // namespace QNL
