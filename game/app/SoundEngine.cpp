#include "game/app/SoundEngine.h"

#include "game/app/Brackenmoor.h"

#include <engine/core/Log.h>

namespace QNL {

std::atomic<int32_t> soundSourceCount{0};
std::atomic<int32_t> playingSoundCount{0};

namespace {
SoundEngine* theSoundEngine = nullptr;
}

SoundEngine* SoundEngine::getInstance() {
    if (!theSoundEngine)
        theSoundEngine = new SoundEngine();
    return theSoundEngine;
}

bool SoundEngine::hasInstance() {
    return theSoundEngine != nullptr;
}

void SoundEngine::destroyInstance() {
    if (!theSoundEngine)
        return;
    delete theSoundEngine;
    theSoundEngine = nullptr;
}

SoundEngine::SoundEngine() {
    device_ = irrklang::createIrrKlangDevice(irrklang::ESOD_AUTO_DETECT, irrklang::ESEO_DEFAULT_OPTIONS, nullptr,
                                             "1.5.0");
    if (device_)
        QLOG(0) << "Sound engine initialized";
    else
        QLOG(0) << "Create sound device FAILED!";
}

SoundEngine::~SoundEngine() {
    // The kit's sounds are counted handles of their own: the music player's and the list's
    // references go before the device so that nothing outlives it.
    close();
    releaseMusicTrack();
    for (irrklang::ISound* sound : playing_)
        sound->drop();
    playing_.clear();
    sources_.clear();
    if (device_)
        device_->drop();
    device_ = nullptr;
}

irrklang::ISoundSource* SoundEngine::getSoundSource(const std::string& name) {
    if (name.empty() || !hasDevice())
        return nullptr;
    std::lock_guard<std::mutex> lock(sourceLock_);
    auto known = sources_.find(name);
    if (known != sources_.end())
        return known->second;
    irrklang::ISoundSource* source = device_->addSoundSourceFromFile(name.c_str(), irrklang::ESM_AUTO_DETECT, false);
    if (source)
        sources_.emplace(name, source);
    QLOG(0) << "Add sound source [" << name << "] result=" << static_cast<const void*>(source);
    ++soundSourceCount;
    return source;
}

irrklang::ISound* SoundEngine::play2D(const std::string& name, bool loop, bool startPaused) {
    if (name.empty() || !hasDevice())
        return nullptr;
    irrklang::ISoundSource* source = getSoundSource(name);
    if (!source) {
        QLOG(0) << "Error! SoundEngine::play2D(" << name << ") can't add source";
        return nullptr;
    }
    irrklang::ISound* sound = device_->play2D(source, loop, startPaused, true, false);
    if (!sound) {
        QLOG(0) << "Error! SoundEngine::play2D(" << name << ") can't play";
        return nullptr;
    }
    ++playingSoundCount;
    return sound;
}

irrklang::ISound* SoundEngine::play3D(const std::string& name, const irrklang::vec3df& position, bool loop,
                                      bool startPaused) {
    if (name.empty() || !hasDevice())
        return nullptr;
    irrklang::ISoundSource* source = getSoundSource(name);
    if (!source) {
        QLOG(0) << "Error! SoundEngine::play3D can't add source";
        return nullptr;
    }
    irrklang::ISound* sound = device_->play3D(source, position, loop, startPaused, true, false);
    if (!sound)
        return nullptr;
    sound->setMinDistance(3.0f);
    ++playingSoundCount;
    return sound;
}

void SoundEngine::addPlayingSound(irrklang::ISound* sound) {
    if (!sound)
        return;
    std::lock_guard<std::mutex> lock(playingLock_);
    playing_.push_back(sound);
}

void SoundEngine::update() {
    if (!device_)
        return;
    std::lock_guard<std::mutex> lock(playingLock_);
    size_t i = 0;
    while (i < playing_.size()) {
        if (playing_[i]->isFinished()) {
            playing_[i]->drop();
            playing_[i] = playing_.back();
            playing_.pop_back();
            --playingSoundCount;
        } else {
            ++i;
        }
    }
}

void SoundEngine::setListener(const irrklang::vec3df& position, const irrklang::vec3df& viewDirection) {
    if (!device_)
        return;
    device_->setListenerPosition(position, viewDirection, irrklang::vec3df(0, 0, 0), irrklang::vec3df(0, 1, 0));
}

size_t SoundEngine::playingListSize() {
    std::lock_guard<std::mutex> lock(playingLock_);
    return playing_.size();
}

} // namespace QNL
