// The sound engine: source cache, counters, the playing list, and the music player's chain
// of soundtracks, on the silent mixer and once through OpenAL Soft's wave writer.
#include "game/app/Brackenmoor.h"
#include "game/app/MusicTrackEndReceiver.h"
#include "game/app/SoundEngine.h"

#include "tests/support/DamagedPacks.h"
#include "tests/support/LogMessages.h"

#include <engine/core/Log.h>

#include <plat/sound.h>
#include <plat/testing/audio.h>
#include <plat/testing/config.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
namespace audio = plat::testing::audio;
using testsupport::logMessages;
using namespace QNL;

namespace {

int countStartingWith(const std::vector<std::string>& messages, const std::string& prefix) {
    return static_cast<int>(std::count_if(messages.begin(), messages.end(), [&](const std::string& m) {
        return m.compare(0, prefix.size(), prefix) == 0;
    }));
}

std::vector<std::string> trackList;
std::vector<std::string> chosen;

std::string chooseFromList(const std::string& current) {
    std::string next = trackList.empty() ? std::string() : trackList.front();
    for (const std::string& track : trackList)
        if (track != current) {
            next = track;
            break;
        }
    chosen.push_back(next);
    return next;
}

class SoundEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("ALSOFT_DRIVERS", "null", 1);
        plat::testing::setConfig("BRK_AUDIO", "silent");
        QNL::openLogFile();
        fs::create_directories("sounds/music");
        audio::writeToneWav("sounds/short.wav", 22050, 100, 440.0);
        audio::writeToneWav("sounds/loop.wav", 22050, 300, 220.0);
        trackList.clear();
        chosen.clear();
        nextSoundtrackChooser = chooseFromList;
        musicVolume = 1.0f;
    }
    void TearDown() override {
        SoundEngine::destroyInstance();
        plat::testing::resetConfig();
    }

    plat::testing::ManualClock clock;
};

TEST_F(SoundEngineTest, sourcesAreLoadedOnceAndEveryAttemptIsCounted) {
    SoundEngine* engine = SoundEngine::getInstance();
    ASSERT_TRUE(engine->hasDevice());
    const int32_t sourcesBefore = soundSourceCount;
    const int32_t playingBefore = playingSoundCount;

    EXPECT_EQ(engine->play2D("", false, false), nullptr);
    EXPECT_EQ(engine->play3D("", irrklang::vec3df(1, 2, 3), false, false), nullptr);
    EXPECT_EQ(soundSourceCount, sourcesBefore);

    irrklang::ISound* first = engine->play2D("sounds/short.wav", false, false);
    irrklang::ISound* second = engine->play2D("sounds/short.wav", false, false);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->getSoundSource(), second->getSoundSource());
    EXPECT_EQ(engine->getSoundSource("sounds/short.wav"), first->getSoundSource());
    EXPECT_EQ(soundSourceCount, sourcesBefore + 1);
    EXPECT_EQ(playingSoundCount, playingBefore + 2);

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(engine->play2D("sounds/missing.wav", false, false), nullptr);
    EXPECT_EQ(engine->play3D("sounds/missing.wav", irrklang::vec3df(0, 0, 0), false, false), nullptr);
    EXPECT_EQ(soundSourceCount, sourcesBefore + 5);
    EXPECT_EQ(playingSoundCount, playingBefore + 2);
    first->drop();
    second->drop();

    const std::vector<std::string> messages = logMessages();
    EXPECT_EQ(messages.front(), "Sound engine initialized");
    EXPECT_EQ(countStartingWith(messages, "Add sound source [sounds/short.wav] result="), 1);
    // A missing file's source is the null address, in the log's pointer format.
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const std::string& m) {
                                return std::regex_match(m, std::regex("Add sound source \\[sounds/missing\\.wav\\] result=0+"));
                            }),
              4);
    EXPECT_EQ(std::count(messages.begin(), messages.end(),
                         "Error! SoundEngine::play2D(sounds/missing.wav) can't add source"),
              3);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "Error! SoundEngine::play3D can't add source"), 1);
    EXPECT_EQ(messages.size(), 1u + 1u + 4u + 3u + 1u);
}

TEST_F(SoundEngineTest, soundsComeFromLooseFilesOnlySoADamagedPackOverThemIsAMissingFile) {
    // No pack holds sounds: the kit reads the loose folder, and a pack over it is never read.
    std::ifstream in("sounds/short.wav", std::ios::binary);
    const std::string wav((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SoundEngine* engine = SoundEngine::getInstance();
    int n = 0;
    for (const auto& damage : testsupport::packDamages()) {
        SCOPED_TRACE(damage.what);
        const std::string name = "hurt" + std::to_string(n++);
        EXPECT_EQ(testsupport::mountDamaged(name + ".pak", "sounds",
                                            {{name + ".wav", wav}, {"loop.wav", wav}}, name + ".wav", damage),
                  damage.mounts ? TROVE_OK : TROVE_BAD_PACK);
        EXPECT_EQ(engine->getSoundSource("sounds/" + name + ".wav"), nullptr);
        irrklang::ISound* loose = engine->play2D("sounds/loop.wav", false, false);
        ASSERT_NE(loose, nullptr);
        EXPECT_EQ(loose->getPlayLength(), 300u);
        loose->drop();
    }
}

TEST_F(SoundEngineTest, placedSoundsComeWithTheMinimumDistanceSet) {
    irrklang::ISound* sound =
        SoundEngine::getInstance()->play3D("sounds/loop.wav", irrklang::vec3df(4, 5, 6), true, true);
    ASSERT_NE(sound, nullptr);
    EXPECT_FLOAT_EQ(sound->getMinDistance(), 3.0f);
    EXPECT_EQ(sound->getPosition(), irrklang::vec3df(4, 5, 6));
    EXPECT_TRUE(sound->isLooped());
    EXPECT_TRUE(sound->getIsPaused());
    sound->drop();
}

TEST_F(SoundEngineTest, updateDropsOnlyTheFinishedSoundsOfThePlayingList) {
    SoundEngine* engine = SoundEngine::getInstance();
    const int32_t playingBefore = playingSoundCount;
    // Finished, looped, finished, looped, finished.
    for (int i = 0; i < 5; ++i)
        engine->addPlayingSound(engine->play2D(i % 2 ? "sounds/loop.wav" : "sounds/short.wav", i % 2 == 1, false));
    engine->addPlayingSound(nullptr);
    EXPECT_EQ(engine->playingListSize(), 5u);
    EXPECT_EQ(playingSoundCount, playingBefore + 5);

    engine->update();
    EXPECT_EQ(engine->playingListSize(), 5u);
    audio::advance(clock, 150);
    engine->update();
    EXPECT_EQ(engine->playingListSize(), 2u);
    EXPECT_EQ(playingSoundCount, playingBefore + 2);
    audio::advance(clock, 5000);
    engine->update();
    EXPECT_EQ(engine->playingListSize(), 2u);
}

TEST_F(SoundEngineTest, aSingleSoundtrackPlaysAgainAfterEachEnd) {
    audio::writeToneWav("sounds/music/one.wav", 22050, 200, 330.0);
    trackList = {"sounds/music/one.wav"};
    musicVolume = 0.25f;
    playNextSoundtrack();
    ASSERT_NE(currentMusicTrack, nullptr);
    EXPECT_FLOAT_EQ(currentMusicTrack->getVolume(), 0.25f);
    irrklang::ISound* firstTrack = currentMusicTrack;
    audio::advance(clock, 250);
    ASSERT_NE(currentMusicTrack, nullptr);
    EXPECT_NE(currentMusicTrack, firstTrack);
    EXPECT_STREQ(currentMusicTrack->getSoundSource()->getName(), "sounds/music/one.wav");
    audio::advance(clock, 250);
    EXPECT_EQ(chosen, (std::vector<std::string>{"sounds/music/one.wav", "sounds/music/one.wav", "sounds/music/one.wav"}));
    EXPECT_FALSE(currentMusicTrack->isFinished());
}

TEST_F(SoundEngineTest, theNextTrackDiffersAndSwitchingByHandStartsNoThird) {
    audio::writeToneWav("sounds/music/a.wav", 22050, 200, 330.0);
    audio::writeToneWav("sounds/music/b.wav", 22050, 200, 440.0);
    trackList = {"sounds/music/a.wav", "sounds/music/b.wav"};
    playNextSoundtrack();
    ASSERT_NE(currentMusicTrack, nullptr);
    EXPECT_STREQ(currentMusicTrack->getSoundSource()->getName(), "sounds/music/a.wav");

    // By hand, in the middle of a: the old track is stopped, b starts, and the stop
    // reported for a starts nothing.
    audio::advance(clock, 50);
    playNextSoundtrack();
    audio::advance(clock, 10);
    EXPECT_STREQ(currentMusicTrack->getSoundSource()->getName(), "sounds/music/b.wav");
    EXPECT_EQ(chosen.size(), 2u);

    // b ends by itself: a follows.
    audio::advance(clock, 200);
    EXPECT_EQ(chosen, (std::vector<std::string>{"sounds/music/a.wav", "sounds/music/b.wav", "sounds/music/a.wav"}));
    EXPECT_STREQ(currentMusicTrack->getSoundSource()->getName(), "sounds/music/a.wav");
}

TEST_F(SoundEngineTest, aTrackThatCannotStartLeavesTheMusicSilent) {
    trackList = {"sounds/music/absent.ogg"};
    playNextSoundtrack();
    EXPECT_EQ(currentMusicTrack, nullptr);
    const std::vector<std::string> messages = logMessages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "No soundtrack to play");
}

TEST_F(SoundEngineTest, withoutADeviceNothingPlaysAndTheMusicPlayerIsQuiet) {
    plat::testing::setConfig("BRK_AUDIO", "none");
    SoundEngine* engine = SoundEngine::getInstance();
    EXPECT_FALSE(engine->hasDevice());
    trackList = {"sounds/short.wav"};
    const int32_t sourcesBefore = soundSourceCount;
    EXPECT_EQ(engine->play2D("sounds/short.wav", false, false), nullptr);
    EXPECT_EQ(engine->getSoundSource("sounds/short.wav"), nullptr);
    engine->setListener(irrklang::vec3df(1, 1, 1), irrklang::vec3df(0, 0, 1));
    engine->update();
    playNextSoundtrack();
    EXPECT_EQ(currentMusicTrack, nullptr);
    EXPECT_TRUE(chosen.empty());
    EXPECT_EQ(soundSourceCount, sourcesBefore);
    EXPECT_EQ(logMessages(), std::vector<std::string>{"Create sound device FAILED!"});
}

TEST_F(SoundEngineTest, destroyingTheEngineReleasesItsSoundsAndAGetterMakesANewOne) {
    SoundEngine* engine = SoundEngine::getInstance();
    engine->addPlayingSound(engine->play2D("sounds/loop.wav", true, false));
    trackList = {"sounds/loop.wav"};
    playNextSoundtrack();
    SoundEngine::destroyInstance();
    EXPECT_EQ(currentMusicTrack, nullptr);
    SoundEngine::destroyInstance();
    SoundEngine* again = SoundEngine::getInstance();
    EXPECT_EQ(again->playingListSize(), 0u);
}

// OpenAL Soft's wave writer stands in for a sound card: the music player's track reaches it.
TEST(SoundEngineOpenAl, theMusicTrackIsWrittenByTheDevice) {
    const std::string folder = fs::current_path().string();
    {
        std::ofstream conf("alsoft.conf");
        conf << "[general]\ndrivers=wave\nsample-type=int16\n[wave]\nfile=" << folder << "/out.wav\n";
    }
    fs::create_directories("sounds/music");
    audio::writeToneWav("sounds/music/tone.wav", 44100, 200, 440.0);
    EXPECT_EXIT(
        {
            unsetenv("ALSOFT_DRIVERS");
            setenv("ALSOFT_CONF", (folder + "/alsoft.conf").c_str(), 1);
            setenv("ALSOFT_LOGLEVEL", "0", 1);
            plat::testing::setConfig("BRK_AUDIO", "openal");
            trackList = {"sounds/music/tone.wav"};
            nextSoundtrackChooser = chooseFromList;
            SoundEngine* engine = SoundEngine::getInstance();
            if (!engine->hasDevice() || std::string(engine->device()->getDriverName()) != "openal")
                std::_Exit(3);
            playNextSoundtrack();
            if (!currentMusicTrack)
                std::_Exit(4);
            // The wave writer runs at real speed; the receiver restarts the track at its end.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (chosen.size() < 2 && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const bool chained = chosen.size() >= 2;
            SoundEngine::destroyInstance();
            std::_Exit(chained ? 0 : 5);
        },
        ::testing::ExitedWithCode(0), "");
    size_t played = 0;
    const double peak = plat::testing::audio::loudestWavSample("out.wav", &played);
    ASSERT_GT(played, 44100u * 2 * 2 / 10); // a tenth of a second of stereo 16-bit sound
    EXPECT_GT(peak, 5000.0);
}

} // namespace
