// Moving a finished file into place.
#pragma once

#include "plat/win/types.h"

inline constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x00000001;
inline constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x00000008;

// Renames existing to newName in one step, within one file system (MOVEFILE_COPY_ALLOWED is
// not answered: ERROR_INVALID_PARAMETER). Without MOVEFILE_REPLACE_EXISTING a newName that
// exists fails with ERROR_ALREADY_EXISTS. With MOVEFILE_WRITE_THROUGH the call returns once
// the file's data and its new name are on the disk: the file is flushed before the rename
// (a failed flush leaves both names as they were) and its folder after it. FALSE with the
// last error set. Fault points "MoveFileExA" (nothing moves) and "MoveFileExA:flush" (the
// file's flush fails).
BOOL MoveFileExA(LPCSTR existing, LPCSTR newName, DWORD flags);
