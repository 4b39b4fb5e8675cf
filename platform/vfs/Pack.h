// One ZIP pack (stored or deflated entries) mounted over a folder. The central directory is
// indexed once at open; the index never changes, so lookups need no lock. libzip archives are
// not thread-safe, so each read borrows an archive handle from a small pool: concurrent reads
// use separate handles and never share one.
#pragma once

#include "vfs/LooseFiles.h"

#include "plat/trove.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

struct zip;

namespace plat::vfs {

class Pack {
public:
    struct Entry {
        uint64_t index = 0;
        uint64_t size = 0;
        std::wstring name; // the path inside the pack, normalised
    };

    // Opens, checks and indexes the pack at a native path. TROVE_NOT_FOUND for a missing
    // file, TROVE_IO_ERROR when it cannot be read, TROVE_BAD_PACK when it is no usable ZIP.
    static TROVE_RESULT open(const std::string& nativePath, std::shared_ptr<Pack>& pack);
    ~Pack();
    Pack(const Pack&) = delete;
    Pack& operator=(const Pack&) = delete;

    // CRC-32 of the central directory bytes, as a signed value.
    int32_t checksum() const { return checksum_; }

    // Lookups take folded paths relative to the pack's root ("" is the root).
    const Entry* find(const std::wstring& key) const;
    bool hasFolder(const std::wstring& key) const;
    void list(const std::wstring& key, NameSet& files, NameSet& folders) const;

    // Copies the entry's size bytes into the buffer. TROVE_OK when they all came and passed
    // the CRC check; otherwise TROVE_BAD_PACK (the entry is damaged) or TROVE_IO_ERROR (the
    // pack cannot be read), and the buffer holds none of the entry's bytes.
    TROVE_RESULT read(const Entry& entry, void* buffer);

private:
    struct Folder {
        NameSet files;
        NameSet folders;
    };

    explicit Pack(std::string nativePath) : path_(std::move(nativePath)) {}
    TROVE_RESULT index(struct zip* archive);
    Folder& addFolderChain(const std::wstring& path);
    struct zip* acquire();
    void release(struct zip* archive);

    static constexpr unsigned maxHandles = 4;

    // The pack's file, open while the pack is; path_ reopens it for another handle.
    int file_ = -1;
    std::string path_;
    int32_t checksum_ = 0;
    std::unordered_map<std::wstring, Entry> entries_;
    std::unordered_map<std::wstring, Folder> folders_;

    std::mutex poolLock_;
    std::condition_variable poolFree_;
    std::vector<struct zip*> idle_;
    unsigned handles_ = 0;
};

} // namespace plat::vfs
