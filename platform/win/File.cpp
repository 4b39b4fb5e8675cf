#include "plat/win/file.h"

#include "base/Faults.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

constexpr DWORD knownFlags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;

BOOL fail(DWORD code) {
    SetLastError(code);
    return FALSE;
}

bool armedFault(const char* name, DWORD& code) {
    int64_t armed = 0;
    if (!plat::base::takeFault(name, armed))
        return false;
    code = static_cast<DWORD>(armed);
    return true;
}

// fsync of a path opened for reading: 0, or the errno of the open or the flush.
int flushPath(const std::string& path, int extraFlags) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | extraFlags);
    if (fd < 0)
        return errno;
    int result = 0;
    while (fsync(fd) != 0) {
        if (errno != EINTR) {
            result = errno;
            break;
        }
    }
    close(fd);
    return result;
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

BOOL MoveFileExA(LPCSTR existing, LPCSTR newName, DWORD flags) {
    if (!existing || !newName || !*existing || !*newName || (flags & ~knownFlags) != 0)
        return fail(ERROR_INVALID_PARAMETER);
    DWORD code = 0;
    if (armedFault("MoveFileExA", code))
        return fail(code);
    struct stat source{};
    if (lstat(existing, &source) != 0)
        return fail(plat::win::errnoToWin32(errno));
    if (!(flags & MOVEFILE_REPLACE_EXISTING)) {
        struct stat target{};
        if (lstat(newName, &target) == 0)
            return fail(ERROR_ALREADY_EXISTS);
    }
    const bool writeThrough = (flags & MOVEFILE_WRITE_THROUGH) != 0;
    if (writeThrough && S_ISREG(source.st_mode)) {
        if (armedFault("MoveFileExA:flush", code))
            return fail(code);
        if (const int err = flushPath(existing, 0))
            return fail(plat::win::errnoToWin32(err));
    }
    if (rename(existing, newName) != 0)
        return fail(plat::win::errnoToWin32(errno));
    // The new name is durable once its folder is.
    if (writeThrough)
        if (const int err = flushPath(folderOf(newName), O_DIRECTORY))
            return fail(plat::win::errnoToWin32(err));
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
