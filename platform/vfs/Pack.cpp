#include "vfs/Pack.h"

#include "vfs/VfsPath.h"

#include "plat/text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace plat::vfs {

namespace {

// ZIP record layouts (little-endian).
constexpr uint32_t endOfCentralDirSignature = 0x06054b50;
constexpr uint32_t zip64LocatorSignature = 0x07064b50;
constexpr uint32_t zip64EndSignature = 0x06064b50;
constexpr size_t endOfCentralDirSize = 22;
constexpr size_t zip64LocatorSize = 20;
constexpr size_t zip64EndSize = 56;
constexpr size_t maxCommentSize = 0xFFFF;
// Entry names the game could ever ask for: each folder of a name costs an index entry as long
// as the name up to it, so a deep name would cost its length times its depth.
constexpr size_t maxNameLength = 260;
constexpr size_t maxNameFolders = 32;

uint16_t read16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t read32(const unsigned char* p) {
    return read16(p) | (static_cast<uint32_t>(read16(p + 2)) << 16);
}
uint64_t read64(const unsigned char* p) {
    return read32(p) | (static_cast<uint64_t>(read32(p + 4)) << 32);
}

class FileHandle {
public:
    explicit FileHandle(int fd) : fd_(fd) {}
    ~FileHandle() {
        if (fd_ >= 0)
            close(fd_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

bool readAt(int fd, void* buffer, size_t size, uint64_t offset) {
    auto* out = static_cast<unsigned char*>(buffer);
    while (size > 0) {
        ssize_t got = pread(fd, out, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        out += got;
        size -= static_cast<size_t>(got);
        offset += static_cast<uint64_t>(got);
    }
    return true;
}

// Finds the central directory from the end records and takes its CRC-32.
TROVE_RESULT checksumCentralDirectory(int fd, uint64_t fileSize, int32_t& checksum) {
    if (fileSize < endOfCentralDirSize)
        return TROVE_BAD_PACK;
    size_t tailSize = static_cast<size_t>(std::min<uint64_t>(fileSize, endOfCentralDirSize + maxCommentSize));
    uint64_t tailStart = fileSize - tailSize;
    std::vector<unsigned char> tail(tailSize);
    if (!readAt(fd, tail.data(), tailSize, tailStart))
        return TROVE_IO_ERROR;

    size_t at = tailSize - endOfCentralDirSize + 1;
    bool found = false;
    while (at-- > 0) {
        if (read32(&tail[at]) == endOfCentralDirSignature &&
            at + endOfCentralDirSize + read16(&tail[at + 20]) <= tailSize) {
            found = true;
            break;
        }
    }
    if (!found)
        return TROVE_BAD_PACK;
    uint64_t endPosition = tailStart + at;
    uint64_t size = read32(&tail[at + 12]);
    uint64_t offset = read32(&tail[at + 16]);

    if ((size == 0xFFFFFFFF || offset == 0xFFFFFFFF || read16(&tail[at + 10]) == 0xFFFF) &&
        endPosition >= zip64LocatorSize) {
        unsigned char locator[zip64LocatorSize];
        if (!readAt(fd, locator, sizeof locator, endPosition - zip64LocatorSize))
            return TROVE_IO_ERROR;
        if (read32(locator) == zip64LocatorSignature) {
            uint64_t recordPosition = read64(locator + 8);
            unsigned char record[zip64EndSize];
            if (recordPosition > endPosition || endPosition - recordPosition < zip64EndSize)
                return TROVE_BAD_PACK;
            if (!readAt(fd, record, sizeof record, recordPosition))
                return TROVE_IO_ERROR;
            if (read32(record) != zip64EndSignature)
                return TROVE_BAD_PACK;
            size = read64(record + 40);
            offset = read64(record + 48);
            endPosition = recordPosition;
        }
    }
    if (offset > endPosition || size > endPosition - offset)
        return TROVE_BAD_PACK;

    uLong crc = crc32(0L, Z_NULL, 0);
    std::vector<unsigned char> chunk(1 << 16);
    for (uint64_t done = 0; done < size;) {
        size_t part = static_cast<size_t>(std::min<uint64_t>(chunk.size(), size - done));
        if (!readAt(fd, chunk.data(), part, offset + done))
            return TROVE_IO_ERROR;
        crc = crc32(crc, chunk.data(), static_cast<uInt>(part));
        done += part;
    }
    checksum = static_cast<int32_t>(static_cast<uint32_t>(crc));
    return TROVE_OK;
}

// At open and for a failed entry read. A code that names no I/O failure means damage: at a
// read, a bad local header, inflating that fails or overruns, a CRC that does not match.
TROVE_RESULT resultOfZipError(int code) {
    switch (code) {
    case ZIP_ER_NOENT:
        return TROVE_NOT_FOUND;
    case ZIP_ER_OPEN:
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
    case ZIP_ER_MEMORY:
        return TROVE_IO_ERROR;
    default:
        return TROVE_BAD_PACK;
    }
}

} // namespace

TROVE_RESULT Pack::open(const std::string& nativePath, std::shared_ptr<Pack>& pack) {
    FileHandle file(::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0)
        return errno == ENOENT || errno == ENOTDIR ? TROVE_NOT_FOUND : TROVE_IO_ERROR;
    struct stat info {};
    if (fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return TROVE_IO_ERROR;

    // Every handle reads the file opened here, through its descriptor: a pack stays readable,
    // with the content it was indexed from, while its file is replaced or removed.
    std::shared_ptr<Pack> opened(new Pack("/proc/self/fd/" + std::to_string(file.get())));
    TROVE_RESULT result =
        checksumCentralDirectory(file.get(), static_cast<uint64_t>(info.st_size), opened->checksum_);
    if (result != TROVE_OK)
        return result;

    int error = 0;
    zip_t* archive = zip_open(opened->path_.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive)
        return resultOfZipError(error);
    result = opened->index(archive);
    if (result != TROVE_OK) {
        zip_discard(archive);
        return result;
    }
    opened->idle_.push_back(archive);
    opened->handles_ = 1;
    opened->file_ = file.release();
    pack = std::move(opened);
    return TROVE_OK;
}

Pack::~Pack() {
    for (zip_t* archive : idle_)
        zip_discard(archive);
    if (file_ >= 0)
        close(file_);
}

TROVE_RESULT Pack::index(zip_t* archive) {
    folders_[std::wstring()];
    zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_uint64_t index = static_cast<zip_uint64_t>(i);
        zip_stat_t info;
        zip_stat_init(&info);
        if (zip_stat_index(archive, index, 0, &info) != 0 || !(info.valid & ZIP_STAT_NAME))
            return TROVE_BAD_PACK;
        std::string rawName = info.name;
        std::wstring path = normalisePath(base::utf8ToWide(rawName));
        if (path.empty())
            continue;
        if (path.size() > maxNameLength ||
            static_cast<size_t>(std::count(path.begin(), path.end(), L'/')) > maxNameFolders) {
            std::fprintf(stderr, "vfs: pack entry with a name too long or too deep refused: %.260s\n",
                         rawName.c_str());
            continue;
        }
        if (rawName.back() == '/') {
            addFolderChain(path);
            continue;
        }
        // Entries we could never read make the whole pack unusable.
        if (((info.valid & ZIP_STAT_ENCRYPTION_METHOD) && info.encryption_method != ZIP_EM_NONE) ||
            ((info.valid & ZIP_STAT_COMP_METHOD) && info.comp_method != ZIP_CM_STORE &&
             info.comp_method != ZIP_CM_DEFLATE))
            return TROVE_BAD_PACK;
        std::wstring key = foldCase(path);
        if (!entries_.emplace(key, Entry{index, info.size, path}).second)
            continue;
        std::wstring parent, name;
        splitParent(path, parent, name);
        addFolderChain(parent).files.emplace(foldCase(name), name);
    }
    return TROVE_OK;
}

Pack::Folder& Pack::addFolderChain(const std::wstring& path) {
    if (path.empty())
        return folders_[std::wstring()];
    std::wstring parent, name;
    splitParent(path, parent, name);
    addFolderChain(parent).folders.emplace(foldCase(name), name);
    return folders_[foldCase(path)];
}

const Pack::Entry* Pack::find(const std::wstring& key) const {
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second;
}

bool Pack::hasFolder(const std::wstring& key) const {
    return folders_.count(key) != 0;
}

void Pack::list(const std::wstring& key, NameSet& files, NameSet& folders) const {
    auto it = folders_.find(key);
    if (it == folders_.end())
        return;
    files.insert(it->second.files.begin(), it->second.files.end());
    folders.insert(it->second.folders.begin(), it->second.folders.end());
}

zip_t* Pack::acquire() {
    std::unique_lock<std::mutex> lock(poolLock_);
    poolFree_.wait(lock, [this] { return !idle_.empty() || handles_ < maxHandles; });
    if (!idle_.empty()) {
        zip_t* archive = idle_.back();
        idle_.pop_back();
        return archive;
    }
    ++handles_;
    lock.unlock();
    int error = 0;
    zip_t* archive = zip_open(path_.c_str(), ZIP_RDONLY, &error);
    if (!archive) {
        lock.lock();
        --handles_;
        poolFree_.notify_one();
    }
    return archive;
}

void Pack::release(zip_t* archive) {
    {
        std::lock_guard<std::mutex> lock(poolLock_);
        idle_.push_back(archive);
    }
    poolFree_.notify_one();
}

TROVE_RESULT Pack::read(const Entry& entry, void* buffer) {
    zip_t* archive = acquire();
    if (!archive)
        return TROVE_IO_ERROR;
    auto* out = static_cast<char*>(buffer);
    uint64_t copied = 0;
    TROVE_RESULT result = TROVE_OK;
    if (zip_file_t* file = zip_fopen_index(archive, entry.index, 0)) {
        while (copied < entry.size) {
            zip_int64_t got = zip_fread(file, out + copied, entry.size - copied);
            if (got <= 0)
                break;
            copied += static_cast<uint64_t>(got);
        }
        // The entry's CRC is checked when the reader meets its end.
        char past;
        if (copied < entry.size || zip_fread(file, &past, 1) != 0)
            result = resultOfZipError(zip_error_code_zip(zip_file_get_error(file)));
        zip_fclose(file);
    } else {
        result = resultOfZipError(zip_error_code_zip(zip_get_error(archive)));
        zip_error_clear(archive);
    }
    release(archive);
    // Inflating may have written past the count before the error showed.
    if (result != TROVE_OK)
        std::memset(out, 0, static_cast<size_t>(entry.size));
    return result;
}

} // namespace plat::vfs
