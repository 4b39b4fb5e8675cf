// The virtual file system: folders, with ZIP packs mounted over them.
//
// Paths are relative to the root (the working directory at the first Trove::get()); "\" and
// "/" both separate, runs of them collapse, "./" and a leading "/" are dropped, and letter case
// does not matter. A pack mounted over a folder answers first for the paths below it; loose
// files that no pack holds stay visible. Every call may come from any thread.
#pragma once

#include <string>
#include <vector>

using TROVE_RESULT = int;
inline constexpr TROVE_RESULT TROVE_OK = 0;
inline constexpr TROVE_RESULT TROVE_NOT_FOUND = 1;
inline constexpr TROVE_RESULT TROVE_IO_ERROR = 2;
inline constexpr TROVE_RESULT TROVE_BAD_PACK = 3;

// Why a read copied nothing, and from where: for a file of a pack, the pack file as it was
// mounted and the entry's path inside the pack (both empty for a loose file).
struct TroveReadFailure {
    TROVE_RESULT result = TROVE_OK;
    std::wstring pack;
    std::wstring entry;
};

class TroveListener {
public:
    virtual ~TroveListener() = default;
    // directory: relative to the root with "/"; fileName: the bare name.
    virtual void onFileChanged(const std::wstring& directory, const std::wstring& fileName) = 0;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // Mounts the pack file over the folder; checksum gets the CRC-32 of the pack's central
    // directory. 0 on success, TROVE_NOT_FOUND (no such pack file), TROVE_IO_ERROR (it cannot
    // be read) or TROVE_BAD_PACK (truncated or corrupt; nothing is mounted). A later pack over
    // the same folder shadows the earlier one.
    virtual TROVE_RESULT AddFolder(const std::wstring& pack, const std::wstring& folder, int& checksum) = 0;
    // Whether the path names a file (not a folder) in a mounted pack or on disk.
    virtual bool FileExist(const std::wstring& path) = 0;
    // Appends the bare names of the files (sub-folders) of a folder: pack and loose entries,
    // sorted by case-folded name, without duplicates. TROVE_NOT_FOUND when no pack and no
    // loose folder has that folder.
    virtual TROVE_RESULT GetFiles(const std::wstring& folder, std::vector<std::wstring>& files) = 0;
    virtual TROVE_RESULT GetSubDirectories(const std::wstring& folder,
                                           std::vector<std::wstring>& folders) = 0;
    // The size in bytes; 0 for a missing file, and then *error (when given) gets
    // TROVE_NOT_FOUND. *error is left alone when the file exists.
    virtual unsigned GetFileSize(const std::wstring& path, int* error) = 0;
    // Copies the whole file into the buffer, which holds at least GetFileSize bytes; returns
    // the number of bytes copied. A read either copies the whole file or gives 0: for a
    // missing file, and for one that cannot be read (a damaged pack entry, a loose file cut
    // short under the read); then the buffer holds none of the file's bytes.
    virtual unsigned GetFileData(const std::wstring& path, void* buffer) = 0;
    // The same read into a buffer of capacity bytes: a file that no longer fits (it grew since
    // its size was taken) is not read. failure gets TROVE_OK after a whole read (an empty file
    // too), otherwise TROVE_NOT_FOUND, TROVE_IO_ERROR (the file or its pack cannot be read, or
    // the file does not fit) or TROVE_BAD_PACK (the pack entry is damaged), with the pack and
    // the entry for a file of a pack.
    virtual unsigned GetFileData(const std::wstring& path, void* buffer, unsigned capacity,
                                 TroveReadFailure& failure) = 0;
    // Listeners for the change notices of loose files: a file under the root closed after
    // writing or moved in reaches every listener, on the notifier's thread (made at the first
    // subscription). A listener hears nothing once Unsubscribe has returned.
    virtual void Subscribe(TroveListener* listener) = 0;
    virtual void Unsubscribe(TroveListener* listener) = 0;
};

namespace Trove {
// The one file system, made on the first call with the working directory as its root.
FileSystem* get();
} // namespace Trove
