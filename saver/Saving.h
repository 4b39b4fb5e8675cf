// The save run: takes the save's blocks from the game over the shared memory, compresses
// them on eight threads and writes the save file through a temporary file.
#pragma once

#include "saver/KeyType.h"

#include <cstdint>
#include <iosfwd>
#include <string>

// True when the save file was written and put in place. An empty name picks an autosave slot;
// a name that leaves the save folder, or more user maps than keys 9 to 18 hold, fails the save.
bool writeSaveFile(const std::string& name, uint32_t landSize, uint32_t userMapCount);

// Stores one block that the game placed in the shared memory; false when it cannot be stored.
// User maps (keys 9 to 18) are gathered side by side in the buffer of key 9, made for
// userMapCount maps of key 9's length; a map that never comes stays zeros.
bool takeBlock(KeyType key, const uint8_t* bytes, uint32_t length, uint32_t userMapCount);

// "save//" + name + ".lvltmp" (temporary) or ".lvl"; empty for an empty name.
std::string savePath(const std::string& name, bool temporary);
// The save file a finished save takes the place of: "save//" + name + ".lvl", or the listed
// file of the name whose extension differs from it in case only ("Upper.LVL").
std::string finalSavePath(const std::string& name);
// The first missing slot "autosave1" to "autosave5", else the slot written longest ago;
// empty when every slot's time is now or later.
std::string chooseAutosaveName();
// Removes what is at the path, when the path is not empty and something is there.
void removeFileIfExists(const std::string& path);
// Logs " good()=" g " eof()=" e " fail()=" f " bad()=" b for the stream.
void logStreamState(const std::ios& stream);
// A name that would reach outside the save folder.
bool isUnsafeSaveName(const std::string& name);
