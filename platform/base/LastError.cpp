#include "plat/win/types.h"

#include <cerrno>
#include <cstdio>

namespace {
thread_local DWORD lastError = ERROR_SUCCESS;
}

DWORD GetLastError() { return lastError; }
void SetLastError(DWORD code) { lastError = code; }

namespace plat::win {

DWORD errnoToWin32(int err) {
    switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOSPC: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    default: return 0x20000000u | static_cast<DWORD>(err); // customer bit: an unmapped errno
    }
}

DWORD setLastErrorFromErrno(int err) {
    DWORD code = errnoToWin32(err);
    SetLastError(code);
    return code;
}

std::wstring ComError::ErrorMessage() const {
    if (!message_.empty())
        return message_;
    char text[64];
    std::snprintf(text, sizeof text, "Unknown error 0x%08X", static_cast<unsigned>(hr_));
    return std::wstring(text, text + std::char_traits<char>::length(text));
}

} // namespace plat::win
