#include "engine/core/FS.h"

#include "engine/core/Guarded.h"
#include "engine/core/Log.h"
#include "engine/core/WideToNarrow.h"

#include <plat/trove.h>

#include <new>

namespace QNL::FS {

uint32_t getFileSize(const std::wstring& path, int* error) {
    uint32_t size = 0;
    guardedStep(QNL_HERE, [&] { size = Trove::get()->GetFileSize(path, error); });
    return size;
}

uint32_t getFileData(const std::wstring& path, void* buffer) {
    uint32_t copied = 0;
    guardedStep(QNL_HERE, [&] { copied = Trove::get()->GetFileData(path, buffer); });
    return copied;
}

uint32_t getFileData(const std::wstring& path, void* buffer, uint32_t capacity, TroveReadFailure& failure) {
    uint32_t copied = 0;
    guardedStep(QNL_HERE, [&] { copied = Trove::get()->GetFileData(path, buffer, capacity, failure); });
    return copied;
}

bool fileExists(const std::wstring& path) {
    bool exists = false;
    guardedStep(QNL_HERE, [&] { exists = Trove::get()->FileExist(path); });
    return exists;
}

FileData readFile(const std::wstring& path, bool* unreadable) {
    if (unreadable)
        *unreadable = false;
    const std::string narrowPath = wideToNarrow(path);
    int error = 1;
    const uint32_t size = getFileSize(path, &error);
    if (size == 0) {
        QLOG(2) << "File [" << narrowPath << " have a zero size! Read FAILED: " << error;
        return FileData();
    }
    uint8_t* buffer = new (std::nothrow) uint8_t[size];
    if (!buffer) {
        QLOG_STOP << "ERROR! Can't create buffer for getFileData with size: " << size;
        stopProgram();
    }
    FileData file;
    file.size = size;
    file.data.reset(buffer);
    TroveReadFailure failure;
    const uint32_t copied = getFileData(path, buffer, size, failure);
    if (copied == size)
        return file;
    if (failure.pack.empty()) {
        QLOG(2) << "getFileData[" << narrowPath << "] reports " << copied << ", but getFileSize reported "
                << size;
    } else {
        QLOG(2) << "File [" << narrowPath << "] can't be read from pack [" << wideToNarrow(failure.pack)
                << "] entry [" << wideToNarrow(failure.entry) << "]! Read FAILED: " << failure.result;
    }
    // A failed read counts as a missing file: no bytes of it are handed on.
    if (unreadable)
        *unreadable = true;
    return FileData();
}

} // namespace QNL::FS
