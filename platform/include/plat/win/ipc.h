// Named file mapping and named events, shared between processes of one user.
//
// A name N lives as the file $BRK_IPC_DIR/brk.<uid>.<namespace>.<map|evt>.<N> (BRK_IPC_DIR
// defaults to /dev/shm, the namespace BRK_IPC_NAMESPACE to "main"; children inherit both).
// An object disappears when its last live holder closes it; holders whose process is gone
// are purged, so a killed process never leaves a name behind.
//
// Waits accept event handles only. Handles may be used from any thread.
#pragma once

#include "plat/win/types.h"

#include <cstdint>

// Security descriptions are not supported; callers pass NULL.
struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(~uintptr_t(0));

inline constexpr DWORD PAGE_READWRITE = 0x04;

inline constexpr DWORD FILE_MAP_WRITE = 0x0002;
inline constexpr DWORD FILE_MAP_READ = 0x0004;
inline constexpr DWORD FILE_MAP_ALL_ACCESS = 0x000F001F;

inline constexpr DWORD EVENT_ALL_ACCESS = 0x001F0003;

inline constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;
inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_ABANDONED_0 = 0x80;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;

// Events. A NULL name makes an event of this process only; a manual-reset event stays set
// when a wait takes it. For an existing name the handle refers to that event, whose reset
// mode and state stay as they are, and the last error is ERROR_ALREADY_EXISTS; for a new
// one it is ERROR_SUCCESS. Access rights and inheritance are not checked: handles are
// never inherited by child processes.
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES security, BOOL manualReset, BOOL initialState, LPCWSTR name);
// NULL with ERROR_FILE_NOT_FOUND when no live holder has the name.
HANDLE OpenEventW(DWORD access, BOOL inheritHandle, LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// Mappings backed by the paging file only (file must be INVALID_HANDLE_VALUE). The
// storage is reserved at creation, so a full disk fails here with ERROR_DISK_FULL. An
// existing name is used with its own size and reports ERROR_ALREADY_EXISTS.
HANDLE CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES security, DWORD protect, DWORD maximumSizeHigh,
                          DWORD maximumSizeLow, LPCWSTR name);
HANDLE OpenFileMappingW(DWORD access, BOOL inheritHandle, LPCWSTR name);
// Offsets must be multiples of 64 KiB; 0 bytes maps up to the end. A view keeps its
// mapping alive after the mapping handle is closed.
LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, size_t bytes);
BOOL UnmapViewOfFile(const void* address);

// Takes a set event in array order (an auto-reset event is reset by the take), so the
// lowest index wins. waitAll is not supported (WAIT_FAILED, ERROR_INVALID_PARAMETER).
// INFINITE waits without limit.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);

BOOL CloseHandle(HANDLE handle);
