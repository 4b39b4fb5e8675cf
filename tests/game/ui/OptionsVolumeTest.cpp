// The volume sliders: the sound slider sets the effects' volume, the music slider the music
// volume and the playing track's; hiding the window brings back the stored volumes.
#include "OptionsTestSupport.h"

#include <game/app/SoundEngine.h>

#include <plat/sound.h>
#include <plat/testing/audio.h>

#include <cstdlib>

using namespace QNL;
using namespace optionstest;

namespace {

std::string oneTrack(const std::string&) {
    return "sounds/music/one.wav";
}

class OptionsVolume : public OptionsTest {
protected:
    void SetUp() override {
        OptionsTest::SetUp();
        setenv("ALSOFT_DRIVERS", "null", 1);
        plat::testing::setConfig("BRK_AUDIO", "silent");
        std::filesystem::create_directories("sounds/music");
        plat::testing::audio::writeToneWav("sounds/music/one.wav", 22050, 2000, 330.0);
        nextSoundtrackChooser = oneTrack;
        soundVolume = 1.0f;
        musicVolume = 1.0f;
        makeOptions();
    }
    void TearDown() override {
        releaseMusicTrack();
        SoundEngine::destroyInstance();
        OptionsTest::TearDown();
    }
};

} // namespace

TEST_F(OptionsVolume, MusicSliderSetsTheMusicVolumeAndThePlayingTrack) {
    // Without a track only the volume changes; the next track starts with it.
    slider("music_slider")->setCurrentValue(0.4f);
    EXPECT_FLOAT_EQ(musicVolume, 0.4f);
    playNextSoundtrack();
    ASSERT_NE(currentMusicTrack, nullptr);
    EXPECT_FLOAT_EQ(currentMusicTrack->getVolume(), 0.4f);

    slider("music_slider")->setCurrentValue(0.7f);
    EXPECT_FLOAT_EQ(musicVolume, 0.7f);
    EXPECT_FLOAT_EQ(currentMusicTrack->getVolume(), 0.7f);
    EXPECT_FLOAT_EQ(soundVolume, 1.0f);
    EXPECT_EQ(stored("Music"), "1");
}

TEST_F(OptionsVolume, SoundSliderSetsTheEffectsVolumeOnly) {
    playNextSoundtrack();
    ASSERT_NE(currentMusicTrack, nullptr);
    slider("sound_slider")->setCurrentValue(0.3f);
    EXPECT_FLOAT_EQ(soundVolume, 0.3f);
    EXPECT_FLOAT_EQ(musicVolume, 1.0f);
    EXPECT_FLOAT_EQ(currentMusicTrack->getVolume(), 1.0f);
    EXPECT_EQ(stored("Sound"), "1");
}

TEST_F(OptionsVolume, FillSaveDefaultsAndHidingFollowTheStoredVolumes) {
    playNextSoundtrack();
    ASSERT_NE(currentMusicTrack, nullptr);
    UserSettings::setValue("Sound", 0.5f);
    UserSettings::setValue("Music", 0.25f);
    options->getRoot()->show();
    EXPECT_FLOAT_EQ(slider("sound_slider")->getCurrentValue(), 0.5f);
    EXPECT_FLOAT_EQ(slider("music_slider")->getCurrentValue(), 0.25f);
    EXPECT_FLOAT_EQ(soundVolume, 0.5f);
    EXPECT_FLOAT_EQ(musicVolume, 0.25f);
    EXPECT_FLOAT_EQ(currentMusicTrack->getVolume(), 0.25f);

    // Defaults: full volume at once, not stored; hiding brings back the stored volumes.
    options->fillSettings(OPTIONS_SOUND, true);
    EXPECT_FLOAT_EQ(soundVolume, 1.0f);
    EXPECT_FLOAT_EQ(musicVolume, 1.0f);
    EXPECT_FLOAT_EQ(currentMusicTrack->getVolume(), 1.0f);
    EXPECT_EQ(stored("Sound"), "0.5");
    options->getRoot()->hide();
    EXPECT_FLOAT_EQ(soundVolume, 0.5f);
    EXPECT_FLOAT_EQ(musicVolume, 0.25f);
    EXPECT_FLOAT_EQ(currentMusicTrack->getVolume(), 0.25f);

    // Saving stores the live volumes, which hiding then keeps.
    options->getRoot()->show();
    slider("sound_slider")->setCurrentValue(0.75f);
    slider("music_slider")->setCurrentValue(0.6f);
    options->saveSettings(OPTIONS_SOUND);
    EXPECT_EQ(stored("Sound"), "0.75");
    EXPECT_EQ(stored("Music"), "0.600000024");
    options->getRoot()->hide();
    EXPECT_FLOAT_EQ(soundVolume, 0.75f);
    EXPECT_FLOAT_EQ(musicVolume, 0.6f);
    EXPECT_FLOAT_EQ(currentMusicTrack->getVolume(), 0.6f);
}
