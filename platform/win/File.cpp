#include "plat/win/file.h"

#include "win/FaultAsLastError.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>

namespace {

constexpr DWORD knownFlags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;

BOOL fail(DWORD code) {
    SetLastError(code);
    return FALSE;
}

// fsync of a path opened for reading; false with the last error set.
bool flushPath(const std::string& path, int extraFlags) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | extraFlags);
    if (fd < 0) {
        plat::win::setLastErrorFromErrno(errno);
        return false;
    }
    int result = 0;
    while ((result = fsync(fd)) != 0 && errno == EINTR) {
    }
    if (result != 0)
        plat::win::setLastErrorFromErrno(errno);
    close(fd);
    return result == 0;
}

} // namespace

BOOL MoveFileExA(LPCSTR existing, LPCSTR newName, DWORD flags) {
    if (!existing || !newName || !*existing || !*newName || (flags & ~knownFlags) != 0)
        return fail(ERROR_INVALID_PARAMETER);
    if (plat::win::takeFaultAsLastError("MoveFileExA"))
        return FALSE;
    struct stat source{};
    if (lstat(existing, &source) != 0) {
        plat::win::setLastErrorFromErrno(errno);
        return FALSE;
    }
    struct stat target{};
    if (!(flags & MOVEFILE_REPLACE_EXISTING) && lstat(newName, &target) == 0)
        return fail(ERROR_ALREADY_EXISTS);
    const bool writeThrough = (flags & MOVEFILE_WRITE_THROUGH) != 0;
    if (writeThrough && S_ISREG(source.st_mode) &&
        (plat::win::takeFaultAsLastError("MoveFileExA:flush") || !flushPath(existing, 0)))
        return FALSE;
    if (rename(existing, newName) != 0) {
        plat::win::setLastErrorFromErrno(errno);
        return FALSE;
    }
    // The new name is durable once its folder is.
    const std::string folder = std::filesystem::path(newName).parent_path().string();
    if (writeThrough && !flushPath(folder.empty() ? "." : folder, O_DIRECTORY))
        return FALSE;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
