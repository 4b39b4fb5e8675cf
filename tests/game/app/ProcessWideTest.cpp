// The shell's process-wide values as the process starts with them.
#include "game/app/BloomConfig.h"
#include "game/app/Brackenmoor.h"
#include "game/frame/EventSystem.h"
#include "game/app/MusicTrackEndReceiver.h"
#include "game/app/SoundEngine.h"

#include <engine/scene/AnimationManager.h>
#include <engine/scene/RenderQueuePool.h>

#include "tests/support/FreshProcess.h"

#include <gtest/gtest.h>

using namespace QNL;

namespace {

void shellValuesStartWithTheirInitialValues() {
    EXPECT_FLOAT_EQ(musicVolume, 1.0f);
    EXPECT_FALSE(shutdownStarted);
    EXPECT_NE(musicTrackEndReceiver, nullptr);
    EXPECT_EQ(currentMusicTrack, nullptr);
    EXPECT_EQ(g_postEffectBloom, nullptr);
    EXPECT_EQ(soundSourceCount.load(), 0);
    EXPECT_EQ(playingSoundCount.load(), 0);
    EXPECT_EQ(queuedEventCount.load(), 0u);
    // No singleton exists before its first use.
    EXPECT_FALSE(EventSystem::hasInstance());
    EXPECT_FALSE(RenderQueuePool::hasInstance());
    EXPECT_FALSE(AnimationManager::hasInstance());
}

void userSettingValuesStartAsBeforeTheSettingsAreRead() {
    EXPECT_EQ(workersIconsMode, 0);
    EXPECT_EQ(buildingsIconsMode, 0);
    EXPECT_FLOAT_EQ(mouseSensitivity, 1.0f);
    EXPECT_FLOAT_EQ(mouseSensitivityChar, 1.0f);
    EXPECT_FALSE(mouseSensitivityCharEnabled);
    EXPECT_FALSE(mouseInversion);
    EXPECT_TRUE(logSoundAssist);
    EXPECT_TRUE(mouseRightHanded);
    EXPECT_FLOAT_EQ(soundVolume, 1.0f);
    EXPECT_FALSE(vsyncEnabled);
    EXPECT_FALSE(exitRequested);
    EXPECT_EQ(appTimeMs, 0u);
    EXPECT_EQ(ambientBirdsSound, nullptr);
    EXPECT_EQ(g_postEffectHDR, nullptr);
    EXPECT_FALSE(renderView);
    EXPECT_FALSE(saveJob);
}

TEST(ProcessWide, shellValuesStartWithTheirInitialValues) {
    testsupport::inFreshProcess(shellValuesStartWithTheirInitialValues);
}

TEST(ProcessWide, userSettingValuesStartAsBeforeTheSettingsAreRead) {
    testsupport::inFreshProcess(userSettingValuesStartAsBeforeTheSettingsAreRead);
}

} // namespace
