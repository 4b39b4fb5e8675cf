// The level loader: a save read back into the map on the level-load thread, through the save
// writer, which reads the file and serves its blocks over the saver link.
#pragma once

#include "game/save/SaveFileHeader.h"

#include <cstdint>
#include <string>

namespace QNL {

class LevelLoadProgress;

class FileLevel {
public:
    // Loads the save at path ("save//" + name + ".lvl") into the map, logging
    // "START LEVEL LOAD (mem: N)" ... "END LEVEL LOAD (time: T, mem: N)": a stale save writer
    // of this game ended, the channel made, the writer started, the LEVEL, INFO and header
    // blocks fetched (the header only when given; it is left as it was unless a whole one
    // came), then the map's own load. False on a failure, after the line
    // "ERROR! Can't load, error: <code>, mem: <MiB>" and the load-error display; the map is
    // then empty. progress, when given, is the bar the map's load fills (else the loading
    // window's).
    static bool load(const std::wstring& path, SaveFileHeader* header, LevelLoadProgress* progress = nullptr);
};

// The load-error display, from any thread: handed to the main thread's between-frames
// update, which hides the loading window, opens the in-game menu and leaves
// "@load_error@ (code: <code>, mem: <MiB>)" as the pending message.
void showLoadError(const std::string& code, uint32_t memoryMiB);

} // namespace QNL
