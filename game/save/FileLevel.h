// The level loader: a save file read back into the map on the level-load thread.
// (Stand-in: the file's header is read here; the block exchange with the save writer and the
// level document's reader come with the level files, so every load fails for now, through
// the same failure path a real one takes.)
#pragma once

#include "game/save/FileSaveHeader.h"

#include <cstdint>
#include <string>

namespace QNL {

class FileLevel {
public:
    // Failure codes of load.
    static constexpr const char* codeNoHeader = "33";
    static constexpr const char* codeNoLevelReader = "34";

    // Loads the save at path into the map; header, when given, is left as it was. False on a
    // failure, after the line "ERROR! Can't load, error: <code>, mem: <MiB>" and the
    // load-error display.
    static bool load(const std::wstring& path, FileSaveHeader* header);
};

// The load-error display, from any thread: handed to the main thread's between-frames
// update, which hides the loading window, opens the in-game menu and leaves
// "@load_error@ (code: <code>, mem: <MiB>)" as the pending message.
void showLoadError(const std::string& code, uint32_t memoryMiB);

} // namespace QNL
