// The start-up of the game program.
#pragma once

#include "engine/RefPtr.h"

#include <memory>
#include <string>

// Mounts every pack that exists over its folder, in the fixed order. Returns false at the
// first pack that exists but cannot be mounted; missing packs are skipped.
bool mountDataPacks();

namespace irrklang {
class ISound;
}

namespace QNL {

class RenderView;

class AsyncJob;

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

// The music volume; the start-up replaces it with the user setting "Music".
extern float musicVolume;
// The soundtrack that plays, or null; the music player holds its one reference.
extern irrklang::ISound* currentMusicTrack;

// Replaces the current music track by a different one from the configured soundtracks.
void playNextSoundtrack();
// Stops the current music track and releases the player's reference.
void releaseMusicTrack();

// Picks the track after the given one (empty when none played); the game configuration's
// choice unless replaced.
using SoundtrackChooser = std::string (*)(const std::string& current);
extern SoundtrackChooser nextSoundtrackChooser;

} // namespace QNL
