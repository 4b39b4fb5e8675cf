// Win32 base types, result codes and the thread-local last error.
#pragma once

#include <cstdint>
#include <string>

using BOOL = int32_t;
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using HRESULT = int32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using LPVOID = void*;
using LPCWSTR = const wchar_t*;
using LPCSTR = const char*;

using LPSTR = char*;

namespace plat::win {
struct Object;
struct Instance;
struct Window;
} // namespace plat::win
using HANDLE = plat::win::Object*;
using HINSTANCE = plat::win::Instance*;
using HWND = plat::win::Window*;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);

inline bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline bool FAILED(HRESULT hr) { return hr < 0; }

// Win32 error codes that the layer reports.
inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_DISK_FULL = 112;
inline constexpr DWORD ERROR_ALREADY_EXISTS = 183;
inline constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr DWORD ERROR_MORE_DATA = 234;
inline constexpr DWORD ERROR_FILE_EXISTS = 80;
inline constexpr DWORD ERROR_BADDB = 1009;
inline constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;
inline constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
inline constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
inline constexpr DWORD ERROR_HOTKEY_ALREADY_REGISTERED = 1409;
inline constexpr DWORD ERROR_CLIPBOARD_NOT_OPEN = 1418;
inline constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;

inline constexpr DWORD INFINITE = 0xFFFFFFFFu;
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWDEFAULT = 10;

DWORD GetLastError();
void SetLastError(DWORD code);

inline constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x00000100;
inline constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
inline constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;

// The layer's English text for a Win32 error code, ending in CR LF ("Unknown error N" for a
// code it does not know). Only FORMAT_MESSAGE_FROM_SYSTEM is served; inserts are never
// expanded. With FORMAT_MESSAGE_ALLOCATE_BUFFER, buffer is a char** that receives a block
// to release with LocalFree. Returns the characters written without the NUL, 0 on failure.
DWORD FormatMessageA(DWORD flags, const void* source, DWORD messageId, DWORD languageId, LPSTR buffer,
                     DWORD size, void* arguments);

namespace plat::win {

// Maps an errno value to the Win32 code the layer reports.
DWORD errnoToWin32(int err);
// Sets the last error from errno and returns the mapped code.
DWORD setLastErrorFromErrno(int err);

// Stands in for _com_error: the failure report prints it as "_com_error".
class ComError {
public:
    explicit ComError(HRESULT hr, std::wstring message = {}) : hr_(hr), message_(std::move(message)) {}
    HRESULT Error() const { return hr_; }
    // The description text; a generic one made from the code when none was given.
    std::wstring ErrorMessage() const;

private:
    HRESULT hr_;
    std::wstring message_;
};

} // namespace plat::win
