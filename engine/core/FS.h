// The engine's file access over the Trove virtual file system. Paths are wide, relative to the
// game folder, with "/". The functions keep no state and take no lock: any thread may call
// them. Each Trove call runs as a guarded step, so an exception from Trove stops the program.
#pragma once

#include "engine/core/FileData.h"

#include <cstdint>
#include <string>

namespace QNL::FS {

// The file's size, 0 when it does not exist; Trove's error code is passed back in *error.
uint32_t getFileSize(const std::wstring& path, int* error);
// Copies the whole file into buffer (at least the file's size); returns the bytes copied.
uint32_t getFileData(const std::wstring& path, void* buffer);
bool fileExists(const std::wstring& path);

// Reads the whole file. Never fails towards the caller: a missing or empty file gives size 0
// (and a log line).
FileData readFile(const std::wstring& path);

} // namespace QNL::FS
