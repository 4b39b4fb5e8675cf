#include "plat/win/types.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>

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

namespace {

// The system texts of the result codes the engine's log lines name.
const char* systemText(HRESULT hr) {
    switch (static_cast<uint32_t>(hr)) {
    case 0x00000000u: return "The operation completed successfully.";
    case 0x00000001u: return "Incorrect function.";
    case 0x80004001u: return "Not implemented";
    case 0x80004003u: return "Invalid pointer";
    case 0x80004005u: return "Unspecified error";
    case 0x8007000Eu: return "Not enough memory resources are available to complete this operation.";
    case 0x80070057u: return "The parameter is incorrect.";
    case 0x887A0001u: return "The application made a call that is invalid. Either the parameters of the call or the state of some object was incorrect.";
    case 0x887A0002u: return "The object was not found.";
    case 0x887A0003u: return "The caller did not supply a sufficiently large buffer.";
    case 0x887A0004u: return "The specified device interface or feature level is not supported on this system.";
    case 0x887A0005u: return "The GPU device instance has been suspended.";
    case 0x887A0006u: return "The GPU will not respond to more commands, most likely because of an invalid command passed by the calling application.";
    case 0x887A0007u: return "The GPU will not respond to more commands, most likely because some other application submitted invalid commands.";
    case 0x887A000Au: return "The GPU was busy at the moment when the call was made, and the call was neither executed nor scheduled.";
    case 0x887A0020u: return "An internal issue prevented the driver from carrying out the specified operation.";
    case 0x887A0027u: return "The time-out interval elapsed before the next desktop frame was available.";
    default: return nullptr;
    }
}

} // namespace

std::wstring ComError::ErrorMessage() const {
    if (!message_.empty())
        return message_;
    if (const char* known = systemText(hr_))
        return std::wstring(known, known + std::char_traits<char>::length(known));
    char text[64];
    std::snprintf(text, sizeof text, "Unknown error 0x%08X", static_cast<unsigned>(hr_));
    return std::wstring(text, text + std::char_traits<char>::length(text));
}

} // namespace plat::win
