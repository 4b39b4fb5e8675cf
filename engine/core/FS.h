// The engine's file access over the Trove virtual file system. Paths are wide, relative to the
// game folder, with "/". The functions keep no state and take no lock: any thread may call
// them. Each Trove call runs as a guarded step, so an exception from Trove stops the program.
#pragma once

#include "engine/core/FileData.h"

#include <plat/trove.h>

#include <cstdint>
#include <string>

namespace QNL::FS {

// The file's size, 0 when it does not exist; Trove's error code is passed back in *error.
uint32_t getFileSize(const std::wstring& path, int* error);
// Copies the whole file into buffer (at least the file's size); returns the bytes copied:
// the whole file, or 0 and none of its bytes when it is missing or cannot be read.
uint32_t getFileData(const std::wstring& path, void* buffer);
// The same into a buffer of capacity bytes; failure tells why nothing was copied, and from
// which pack entry.
uint32_t getFileData(const std::wstring& path, void* buffer, uint32_t capacity, TroveReadFailure& failure);
bool fileExists(const std::wstring& path);

// Reads the whole file. Never fails towards the caller: a missing or empty file gives size 0
// (and a log line). So does a file whose bytes cannot be read (a damaged pack entry): its
// line names the pack and the entry, none of its bytes are handed on, and *unreadable (when
// given) is set, which tells it from an empty file.
FileData readFile(const std::wstring& path, bool* unreadable = nullptr);

} // namespace QNL::FS
