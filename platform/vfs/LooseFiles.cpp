#include "vfs/LooseFiles.h"

#include "vfs/VfsPath.h"

#include "plat/text.h"

#include <dirent.h>

namespace plat::vfs {

namespace {

std::string joinNative(const std::string& folder, const std::string& name) {
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool sameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

template <class Visit> void forEachEntry(const std::string& folder, Visit&& visit) {
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    while (struct dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        visit(name);
    }
    closedir(dir);
}

} // namespace

bool LooseFiles::resolve(const std::wstring& path, std::string& native, struct stat& info) {
    native = joinNative(root_, base::wideToUtf8(path));
    if (stat(native.c_str(), &info) == 0)
        return true;
    // Walk the components, matching each without regard to case.
    std::string folder = root_;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find(L'/', start);
        if (slash == std::wstring::npos)
            slash = path.size();
        std::wstring component = path.substr(start, slash - start);
        std::string exact = joinNative(folder, base::wideToUtf8(component));
        std::string found;
        if (stat(exact.c_str(), &info) == 0)
            folder = exact;
        else if (matchName(folder, component, found))
            folder = joinNative(folder, found);
        else
            return false;
        start = slash + 1;
    }
    native = folder;
    return stat(native.c_str(), &info) == 0;
}

bool LooseFiles::findFile(const std::wstring& path, std::string& native, struct stat& info) {
    return !path.empty() && resolve(path, native, info) && S_ISREG(info.st_mode);
}

bool LooseFiles::findFolder(const std::wstring& path, std::string& native) {
    struct stat info {};
    if (path.empty()) {
        native = root_;
        return true;
    }
    return resolve(path, native, info) && S_ISDIR(info.st_mode);
}

bool LooseFiles::matchName(const std::string& folder, const std::wstring& name, std::string& found) {
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    std::wstring key = foldCase(name);
    std::lock_guard<std::mutex> lock(cacheLock_);
    FolderNames& names = cache_[folder];
    if (names.byKey.empty() || !sameTime(names.modified, info.st_mtim)) {
        names.modified = info.st_mtim;
        names.byKey.clear();
        forEachEntry(folder, [&](const std::string& entry) {
            auto inserted = names.byKey.emplace(foldCase(base::utf8ToWide(entry)), entry);
            // Among names that differ only in case, the smallest one answers, whatever the
            // order the folder returns them in.
            if (!inserted.second && entry < inserted.first->second)
                inserted.first->second = entry;
        });
    }
    auto it = names.byKey.find(key);
    if (it == names.byKey.end())
        return false;
    found = it->second;
    return true;
}

void LooseFiles::list(const std::string& nativeFolder, NameSet& files, NameSet& folders) {
    // Names already present (from a pack) keep their spelling; among loose names that differ
    // only in case the smallest is shown.
    NameSet looseFiles, looseFolders;
    auto add = [](NameSet& set, const std::wstring& name) {
        auto inserted = set.emplace(foldCase(name), name);
        if (!inserted.second && name < inserted.first->second)
            inserted.first->second = name;
    };
    forEachEntry(nativeFolder, [&](const std::string& entry) {
        struct stat info {};
        if (stat(joinNative(nativeFolder, entry).c_str(), &info) != 0)
            return;
        std::wstring name = base::utf8ToWide(entry);
        if (S_ISREG(info.st_mode))
            add(looseFiles, name);
        else if (S_ISDIR(info.st_mode))
            add(looseFolders, name);
    });
    files.insert(looseFiles.begin(), looseFiles.end());
    folders.insert(looseFolders.begin(), looseFolders.end());
}

} // namespace plat::vfs
