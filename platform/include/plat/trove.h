// The virtual file system: folders, with ZIP packs mounted over them.
// Every call may come from any thread.
#pragma once

#include <string>
#include <vector>

using TROVE_RESULT = int;
inline constexpr TROVE_RESULT TROVE_OK = 0;
inline constexpr TROVE_RESULT TROVE_NOT_FOUND = 1;
inline constexpr TROVE_RESULT TROVE_IO_ERROR = 2;
inline constexpr TROVE_RESULT TROVE_BAD_PACK = 3;

class TroveListener {
public:
    virtual ~TroveListener() = default;
    // directory: relative to the root with "/"; fileName: the bare name.
    virtual void onFileChanged(const std::wstring& directory, const std::wstring& fileName) = 0;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // Mounts the pack file over the folder; checksum gets the CRC-32 of the pack's
    // central directory. 0 on success, TROVE_NOT_FOUND, TROVE_IO_ERROR or TROVE_BAD_PACK.
    virtual TROVE_RESULT AddFolder(const std::wstring& pack, const std::wstring& folder, int& checksum) = 0;
    virtual bool FileExist(const std::wstring& path) = 0;
    // Bare names of the files (sub-folders) of a folder: pack and loose entries, sorted, unique.
    virtual bool GetFiles(const std::wstring& folder, std::vector<std::wstring>& files) = 0;
    virtual bool GetSubDirectories(const std::wstring& folder, std::vector<std::wstring>& folders) = 0;
    // The size in bytes, 0 for a missing file (error then gets TROVE_NOT_FOUND).
    virtual unsigned GetFileSize(const std::wstring& path, int* error) = 0;
    // Copies the whole file into the buffer; returns the number of bytes copied.
    virtual unsigned GetFileData(const std::wstring& path, void* buffer) = 0;
    virtual void Subscribe(TroveListener* listener) = 0;
    virtual void Unsubscribe(TroveListener* listener) = 0;
};

namespace Trove {
// The one file system, made on the first call with the working directory as its root.
FileSystem* get();
} // namespace Trove
