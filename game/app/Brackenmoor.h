// The game program's frame: start-up, main loop, shutdown and the process-wide values they
// share.
#pragma once

#include "engine/core/RefPtr.h"

#include <plat/trace.h>
#include <plat/win.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// Mounts every pack that exists over its folder, in the fixed order. Returns false at the
// first pack that exists but cannot be mounted, and names it in *failedPack (when given);
// missing packs are skipped.
bool mountDataPacks(std::wstring* failedPack = nullptr);

namespace irrklang {
class ISound;
}

namespace QNL {

class AsyncJob;
class RenderView;
class PostEffectHDR;
class PostEffectDOF;
class PostEffectFXAA;
class PostEffectColorGrading;

// The exit code when a data pack exists but cannot be mounted.
inline constexpr int unusablePackExitCode = 1;

// The start-up before the main loop: the packs, the workers, the main window and device,
// input, configuration, user settings, music, icons and the frame query. False when the game
// cannot start, with its exit code in exitCode.
bool startUpGame(HINSTANCE instance, int showCommand, int& exitCode);
// The main body: start-up, main loop and shutdown; returns the exit code.
int runGame(HINSTANCE instance, const wchar_t* commandLine, int showCommand);
// Sets the two switch flags from the command line ("-debug", "-console" anywhere in it).
void readSwitches(const wchar_t* commandLine);
// Reads the user-setting values that the whole game consults.
void readUserSettingValues();
// One pass of the main loop: the waiting messages up to a quit message, then a frame while the
// window exists and no exit was requested. False, with the quit message in message, once it
// is taken (its pass still runs the frame).
bool runMainLoopPass(MSG& message);
// Runs passes until the quit message is taken; returns it.
MSG runMainLoop();
// Ends the game in its fixed order; returns the quit message's code.
int shutdownGame(const MSG& quitMessage);
// Blocks until no level thread runs, serving the main-thread requests it waits for.
void waitLevelThreads();
// Blocks until the job is done, then drops the reference.
void waitJob(std::shared_ptr<AsyncJob> job);

// pugixml's memory functions.
void* xmlAllocate(size_t size);
void xmlDeallocate(void* block);

// User-setting values, read at start-up and changed by the options window.
extern int workersIconsMode;
extern int buildingsIconsMode;
extern float mouseSensitivity;
extern float mouseSensitivityChar;
extern bool mouseSensitivityCharEnabled;
extern bool mouseInversion;
extern bool logSoundAssist;
extern bool mouseRightHanded;
extern bool vsyncEnabled;

// The program's profiling marker series.
extern plat::misc::MarkerSeries markerSeries;

// Milliseconds since the first frame-time step.
extern uint32_t appTimeMs;

// The two looping ambient sounds; null until started.
extern irrklang::ISound* ambientBirdsSound;
extern irrklang::ISound* ambientNightSound;

// The post effects besides the bloom effect; null until made.
extern PostEffectHDR* g_postEffectHDR;
extern PostEffectDOF* g_postEffectDOF;
extern PostEffectFXAA* g_postEffectFXAA;
extern PostEffectColorGrading* g_postEffectColorGrading;

// Set when the shutdown begins.
extern bool shutdownStarted;
// The save job the frame driver runs; empty when no save is being written.
extern std::shared_ptr<AsyncJob> saveJob;
// Set when the game is to end: no frame runs any more, and the loop ends at the quit message.
extern bool exitRequested;
// The render view of the main window; empty until the first pass makes it.
extern RefPtr<RenderView> renderView;
// The sound volume; the start-up replaces it with the user setting "Sound".
extern float soundVolume;

// The music player. It runs on the main thread and on the sound kit's thread (a track's end);
// the music lock inside it guards the current track and the volume, so the option windows
// change the volume through setMusicVolume only.

// The music volume; the start-up replaces it with the user setting "Music" before the music
// starts. Written under the music lock once a track plays.
extern float musicVolume;
// The soundtrack that plays, or null; the music player holds its one reference. Changed under
// the music lock; read it unlocked only while no track can end (tests on the manual clock).
extern irrklang::ISound* currentMusicTrack;

// Replaces the current music track by a different one from the configured soundtracks.
void playNextSoundtrack();
// Stops the current music track and releases the player's reference.
void releaseMusicTrack();
// Ends the music for the shutdown: the sound engine closes and the current track goes, so a
// track end reported later starts nothing and asks nothing of the game configuration.
void endMusic();
// Stores the music volume and sets it on the current track, if any; any thread.
void setMusicVolume(float volume);

// Picks the track after the given one (empty when none played); the game configuration's
// choice unless replaced.
using SoundtrackChooser = std::string (*)(const std::string& current);
extern SoundtrackChooser nextSoundtrackChooser;

} // namespace QNL
