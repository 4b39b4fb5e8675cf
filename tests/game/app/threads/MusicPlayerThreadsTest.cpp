// The music player on two threads: the sound kit's thread replaces the track at each end while
// the main thread sets the music volume, as the options window's slider does, or closes the
// sound engine, as the shutdown does.
#include "game/app/Brackenmoor.h"
#include "game/app/MusicTrackEndReceiver.h"
#include "game/app/SoundEngine.h"
#include "game/config/GameConfig.h"

#include <plat/sound.h>
#include <plat/testing/audio.h>
#include <plat/testing/clock.h>
#include <plat/testing/config.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

using namespace QNL;
namespace audio = plat::testing::audio;

namespace {

std::atomic<int> tracksChosen{0};

// The game's own choice, which asks the game configuration.
const SoundtrackChooser configuredChooser = nextSoundtrackChooser;

std::string shortTrack(const std::string&) {
    ++tracksChosen;
    return "sounds/music/short.wav";
}

std::atomic<bool> inTrackEnd{false}, engineClosing{false}, sawClosingEngine{false};

// The first track starts at once; the next, chosen in the first one's end on the kit's thread,
// waits there until the engine is closing.
std::string waitForTheClosingEngine(const std::string&) {
    if (++tracksChosen == 1)
        return "sounds/music/short.wav";
    inTrackEnd = true;
    while (!engineClosing.load())
        std::this_thread::yield();
    // The engine is still allocated while its destructor waits for the lock held here.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (SoundEngine::getInstance()->hasDevice() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    sawClosingEngine = !SoundEngine::getInstance()->hasDevice();
    return "sounds/music/short.wav";
}

class MusicPlayerThreads : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("ALSOFT_DRIVERS", "null", 1);
        plat::testing::setConfig("BRK_AUDIO", "silent");
        std::filesystem::create_directories("sounds/music");
        audio::writeToneWav("sounds/music/short.wav", 22050, 20, 330.0);
        tracksChosen = 0;
        nextSoundtrackChooser = shortTrack;
        musicVolume = 1.0f;
    }
    void TearDown() override {
        SoundEngine::destroyInstance();
        plat::testing::resetConfig();
        musicVolume = 1.0f;
    }
};

TEST_F(MusicPlayerThreads, theVolumeIsSetWhileTheKitsThreadReplacesTheTrack) {
    plat::testing::ManualClock clock;
    playNextSoundtrack();
    ASSERT_NE(currentMusicTrack, nullptr);
    constexpr int ends = 300;
    std::atomic<bool> done{false};
    // Each step ends the playing track: the kit's thread starts the next one.
    std::thread kitDriver([&] {
        for (int i = 0; i < ends; ++i)
            audio::advance(clock, 25);
        done = true;
    });
    int volumeChanges = 0;
    while (!done.load() || volumeChanges == 0) {
        setMusicVolume(static_cast<float>(volumeChanges % 10) / 10.0f);
        ++volumeChanges;
    }
    kitDriver.join();
    EXPECT_EQ(tracksChosen.load(), ends + 1) << "every end started exactly one track";
    setMusicVolume(0.75f);
    ASSERT_NE(currentMusicTrack, nullptr);
    EXPECT_FLOAT_EQ(currentMusicTrack->getVolume(), 0.75f);
    // The next track starts at the volume last set.
    audio::advance(clock, 25);
    ASSERT_NE(currentMusicTrack, nullptr);
    EXPECT_FLOAT_EQ(currentMusicTrack->getVolume(), 0.75f);
    EXPECT_FLOAT_EQ(musicVolume, 0.75f);
}

// The engine goes while the kit's thread replaces the ending tracks: no track is left to the
// player afterwards, and the kit's thread made no new engine.
TEST_F(MusicPlayerThreads, theEngineGoesWhileTheKitsThreadReplacesTheTrack) {
    plat::testing::ManualClock clock;
    for (int round = 0; round < 40; ++round) {
        playNextSoundtrack();
        ASSERT_NE(currentMusicTrack, nullptr);
        std::atomic<bool> stop{false};
        std::thread kitDriver([&] {
            while (!stop.load())
                audio::advance(clock, 25);
        });
        // A few ends first, then the engine goes in the middle of the next ones.
        const int endsBefore = tracksChosen.load();
        while (tracksChosen.load() < endsBefore + 1 + round % 3)
            std::this_thread::yield();
        SoundEngine::destroyInstance();
        stop = true;
        kitDriver.join();
        EXPECT_EQ(currentMusicTrack, nullptr) << "round " << round;
        EXPECT_FALSE(SoundEngine::hasInstance()) << "round " << round;
        releaseMusicTrack();
        SoundEngine::destroyInstance();
    }
}

// A track ends while the engine closes: the kit's thread is inside the track end, holding the
// music lock, when the shutdown starts to end the engine. The destructor marks the engine as
// closing, then waits for the lock to release the track; the track end sees the closing engine
// and starts nothing; the device's release waits for the kit's thread, so no track end can
// come after the engine's memory is freed (AddressSanitizer would catch it).
TEST_F(MusicPlayerThreads, aTrackEndingWhileTheEngineClosesStartsNothingAndOutlivesNothing) {
    plat::testing::ManualClock clock;
    inTrackEnd = false;
    engineClosing = false;
    sawClosingEngine = false;
    nextSoundtrackChooser = waitForTheClosingEngine;
    playNextSoundtrack();
    ASSERT_NE(currentMusicTrack, nullptr);
    // The track's end is reported on the kit's thread.
    std::thread kitDriver([&] { audio::advance(clock, 25); });
    while (!inTrackEnd.load())
        std::this_thread::yield();
    engineClosing = true;
    SoundEngine::destroyInstance();
    kitDriver.join();
    EXPECT_TRUE(sawClosingEngine);
    EXPECT_EQ(tracksChosen.load(), 2);
    EXPECT_EQ(currentMusicTrack, nullptr);
    EXPECT_FALSE(SoundEngine::hasInstance()) << "the track end made no new engine";
    // Later ends find no engine to start a track on and make none.
    audio::advance(clock, 25);
    EXPECT_FALSE(SoundEngine::hasInstance());
}

// The shutdown ends the music before the configuration goes: a track end that the kit's thread
// reports after that starts nothing and makes no new configuration.
TEST_F(MusicPlayerThreads, aTrackEndReportedAfterTheMusicEndedMakesNoConfiguration) {
    playNextSoundtrack();
    ASSERT_NE(currentMusicTrack, nullptr);
    irrklang::ISound* track = currentMusicTrack;
    track->grab(); // as the kit holds the track it reports
    nextSoundtrackChooser = configuredChooser;
    GameConfig::destroyInstance();
    endMusic();
    EXPECT_EQ(currentMusicTrack, nullptr);
    std::thread kit([track] {
        musicTrackEndReceiver->OnSoundStopped(track, irrklang::ESEC_SOUND_FINISHED_PLAYING, nullptr);
    });
    kit.join();
    track->drop();
    EXPECT_FALSE(GameConfig::hasInstance());
    EXPECT_EQ(currentMusicTrack, nullptr);
    GameConfig::destroyInstance();
    nextSoundtrackChooser = shortTrack;
}

} // namespace
