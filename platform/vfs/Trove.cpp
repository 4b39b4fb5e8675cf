// The Trove file system: loose files under the root with ZIP packs mounted over folders.
#include "plat/trove.h"

#include "base/Config.h"
#include "vfs/ChangeNotifier.h"
#include "vfs/LooseFiles.h"
#include "vfs/Pack.h"
#include "vfs/VfsPath.h"

#include "plat/testing/vfs.h"
#include "plat/text.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <shared_mutex>

namespace plat::vfs {

namespace {

class TroveFileSystem final : public FileSystem {
public:
    explicit TroveFileSystem(std::string root) : loose_(std::move(root)) {}

    TROVE_RESULT AddFolder(const std::wstring& pack, const std::wstring& folder, int& checksum) override;
    bool FileExist(const std::wstring& path) override;
    TROVE_RESULT GetFiles(const std::wstring& folder, std::vector<std::wstring>& files) override;
    TROVE_RESULT GetSubDirectories(const std::wstring& folder, std::vector<std::wstring>& folders) override;
    unsigned GetFileSize(const std::wstring& path, int* error) override;
    unsigned GetFileData(const std::wstring& path, void* buffer) override;
    unsigned GetFileData(const std::wstring& path, void* buffer, unsigned capacity,
                         TroveReadFailure& failure) override;
    void Subscribe(TroveListener* listener) override;
    void Unsubscribe(TroveListener* listener) override;
    // Takes down every mount of the pack file.
    void unmount(const std::wstring& pack);

private:
    struct Mount {
        std::wstring folder;   // normalised, as given
        std::wstring key;      // folded
        std::wstring packName; // the pack file, normalised, as given
        std::shared_ptr<Pack> pack;
    };

    // The newest mount that holds the file; the pack stays alive while the caller holds it.
    bool findInPacks(const std::wstring& key, std::shared_ptr<Pack>& pack, const Pack::Entry*& entry,
                     std::wstring* packName = nullptr) const;
    TROVE_RESULT listFolder(const std::wstring& folder, NameSet& files, NameSet& folders);

    LooseFiles loose_;
    mutable std::shared_mutex mountsLock_;
    std::vector<Mount> mounts_;
    // Held while a notice is delivered, so a listener that is unsubscribed hears nothing
    // after Unsubscribe returns; recursive for a listener that subscribes from its notice.
    std::recursive_mutex listenersLock_;
    std::vector<TroveListener*> listeners_;
    // Made at the first subscription.
    std::unique_ptr<ChangeNotifier> notifier_;
};

void appendNames(const NameSet& names, std::vector<std::wstring>& out) {
    for (const auto& name : names)
        out.push_back(name.second);
}

// The whole file, or nothing (the buffer wiped) when it cannot be read, ends early or is
// larger than capacity.
TROVE_RESULT readLooseFile(const std::string& native, void* buffer, size_t capacity, unsigned& copied) {
    copied = 0;
    int fd = open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? TROVE_NOT_FOUND : TROVE_IO_ERROR;
    struct stat info {};
    size_t size = fstat(fd, &info) == 0 ? static_cast<size_t>(info.st_size) : 0;
    if (size > capacity) {
        close(fd);
        return TROVE_IO_ERROR;
    }
    auto* out = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < size) {
        ssize_t got = read(fd, out + done, size - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    close(fd);
    if (done < size) {
        std::memset(out, 0, done);
        return TROVE_IO_ERROR;
    }
    copied = static_cast<unsigned>(done);
    return TROVE_OK;
}

TROVE_RESULT TroveFileSystem::AddFolder(const std::wstring& pack, const std::wstring& folder, int& checksum) {
    std::wstring packPath = normalisePath(pack);
    std::string native;
    struct stat info {};
    if (packPath.empty() || !loose_.resolve(packPath, native, info))
        return TROVE_NOT_FOUND;
    std::shared_ptr<Pack> opened;
    TROVE_RESULT result = Pack::open(native, opened);
    if (result != TROVE_OK)
        return result;
    checksum = opened->checksum();
    std::wstring mountFolder = normalisePath(folder);
    std::unique_lock<std::shared_mutex> lock(mountsLock_);
    mounts_.push_back(Mount{mountFolder, foldCase(mountFolder), packPath, std::move(opened)});
    return TROVE_OK;
}

void TroveFileSystem::unmount(const std::wstring& pack) {
    const std::wstring packPath = normalisePath(pack);
    std::unique_lock<std::shared_mutex> lock(mountsLock_);
    mounts_.erase(std::remove_if(mounts_.begin(), mounts_.end(),
                                 [&](const Mount& mount) { return mount.packName == packPath; }),
                  mounts_.end());
}

bool TroveFileSystem::findInPacks(const std::wstring& key, std::shared_ptr<Pack>& pack,
                                  const Pack::Entry*& entry, std::wstring* packName) const {
    std::shared_lock<std::shared_mutex> lock(mountsLock_);
    std::wstring rest;
    for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) {
        if (!isBelow(key, it->key, rest))
            continue;
        if (const Pack::Entry* found = it->pack->find(rest)) {
            pack = it->pack;
            entry = found;
            if (packName)
                *packName = it->packName;
            return true;
        }
    }
    return false;
}

bool TroveFileSystem::FileExist(const std::wstring& path) {
    std::wstring normal = normalisePath(path);
    std::shared_ptr<Pack> pack;
    const Pack::Entry* entry = nullptr;
    if (findInPacks(foldCase(normal), pack, entry))
        return true;
    std::string native;
    struct stat info {};
    return loose_.findFile(normal, native, info);
}

unsigned TroveFileSystem::GetFileSize(const std::wstring& path, int* error) {
    std::wstring normal = normalisePath(path);
    std::shared_ptr<Pack> pack;
    const Pack::Entry* entry = nullptr;
    if (findInPacks(foldCase(normal), pack, entry))
        return static_cast<unsigned>(entry->size);
    std::string native;
    struct stat info {};
    if (loose_.findFile(normal, native, info))
        return static_cast<unsigned>(info.st_size);
    if (error)
        *error = TROVE_NOT_FOUND;
    return 0;
}

unsigned TroveFileSystem::GetFileData(const std::wstring& path, void* buffer) {
    TroveReadFailure failure;
    return GetFileData(path, buffer, std::numeric_limits<unsigned>::max(), failure);
}

unsigned TroveFileSystem::GetFileData(const std::wstring& path, void* buffer, unsigned capacity,
                                      TroveReadFailure& failure) {
    failure = TroveReadFailure();
    std::wstring normal = normalisePath(path);
    std::shared_ptr<Pack> pack;
    const Pack::Entry* entry = nullptr;
    std::wstring packName;
    if (findInPacks(foldCase(normal), pack, entry, &packName)) {
        failure.result = entry->size > capacity ? TROVE_IO_ERROR : pack->read(*entry, buffer);
        if (failure.result == TROVE_OK)
            return static_cast<unsigned>(entry->size);
        failure.pack = packName;
        failure.entry = entry->name;
        return 0;
    }
    std::string native;
    struct stat info {};
    if (!loose_.findFile(normal, native, info)) {
        failure.result = TROVE_NOT_FOUND;
        return 0;
    }
    unsigned copied = 0;
    failure.result = readLooseFile(native, buffer, capacity, copied);
    return copied;
}

TROVE_RESULT TroveFileSystem::listFolder(const std::wstring& folder, NameSet& files, NameSet& folders) {
    std::wstring normal = normalisePath(folder);
    std::wstring key = foldCase(normal);
    bool found = false;
    {
        std::shared_lock<std::shared_mutex> lock(mountsLock_);
        std::wstring rest;
        for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) {
            if (key == it->key || isBelow(key, it->key, rest)) {
                std::wstring below = key == it->key ? std::wstring() : rest;
                if (it->pack->hasFolder(below)) {
                    it->pack->list(below, files, folders);
                    found = true;
                }
            } else if (isBelow(it->key, key, rest)) {
                // A pack mounted deeper down makes its folder chain visible.
                std::wstring shown = it->folder.substr(normal.empty() ? 0 : normal.size() + 1);
                shown = shown.substr(0, shown.find(L'/'));
                folders.emplace(foldCase(shown), shown);
                found = true;
            }
        }
    }
    std::string native;
    if (loose_.findFolder(normal, native)) {
        LooseFiles::list(native, files, folders);
        found = true;
    }
    return found ? TROVE_OK : TROVE_NOT_FOUND;
}

TROVE_RESULT TroveFileSystem::GetFiles(const std::wstring& folder, std::vector<std::wstring>& files) {
    NameSet fileNames, folderNames;
    TROVE_RESULT result = listFolder(folder, fileNames, folderNames);
    appendNames(fileNames, files);
    return result;
}

TROVE_RESULT TroveFileSystem::GetSubDirectories(const std::wstring& folder,
                                                std::vector<std::wstring>& folders) {
    NameSet fileNames, folderNames;
    TROVE_RESULT result = listFolder(folder, fileNames, folderNames);
    appendNames(folderNames, folders);
    return result;
}

void TroveFileSystem::Subscribe(TroveListener* listener) {
    std::lock_guard<std::recursive_mutex> lock(listenersLock_);
    if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
    if (!notifier_ && plat::base::config::get("BRK_VFS_NOTICES") != "off")
        notifier_ = std::make_unique<ChangeNotifier>(
            loose_.root(), [this](const std::wstring& folder, const std::wstring& name) {
                std::lock_guard<std::recursive_mutex> delivering(listenersLock_);
                // A copy: a listener may subscribe or unsubscribe from its notice.
                const std::vector<TroveListener*> listeners = listeners_;
                for (TroveListener* listener : listeners)
                    if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end())
                        listener->onFileChanged(folder, name);
            });
}

void TroveFileSystem::Unsubscribe(TroveListener* listener) {
    std::lock_guard<std::recursive_mutex> lock(listenersLock_);
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

} // namespace

} // namespace plat::vfs

namespace Trove {

FileSystem* get() {
    // Never destroyed: readers may run on other threads while the process ends.
    static FileSystem* const fileSystem =
        new plat::vfs::TroveFileSystem(std::filesystem::current_path().string());
    return fileSystem;
}

} // namespace Trove

namespace plat::testing::vfs {

void unmount(const std::string& pack) {
    static_cast<plat::vfs::TroveFileSystem*>(Trove::get())->unmount(std::wstring(pack.begin(), pack.end()));
}

} // namespace plat::testing::vfs
