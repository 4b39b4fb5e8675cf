#include "game/store/FSUtils.h"

#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace QNL::FSUtils {

namespace fs = std::filesystem;

namespace {

int tempCounter = 0;

fs::path native(const std::wstring& path) {
    std::string text = wideToUtf8(path);
    for (char& c : text)
        if (c == '\\')
            c = '/';
    return fs::path(text);
}

void logError(const std::error_code& ec, const char* operation, const std::wstring& path) {
    QLOG(2) << "Filesystem error: " << operation << ": " << ec.message() << ": \"" << wideToUtf8(path) << "\"";
}

// Runs a test; an error other than "no such entry" is logged and gives false.
template <class F>
bool test(const std::wstring& path, const char* operation, F&& check) {
    std::error_code ec;
    const fs::file_status status = fs::status(native(path), ec);
    if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory) {
        logError(ec, operation, path);
        return false;
    }
    return check(status);
}

enum class EntryKind { Folder, File, Link };

// The entries of one kind in root/sub, by their own type: a symbolic link inside is never
// taken for what it points at, so no listing leads out of the folder listed. A name with a
// backslash is left out, as the paths built from it would read it as a separator (a folder
// named "..\.." would lead out). False when an entry was left out or the listing failed.
bool appendEntries(const std::wstring& root, const std::wstring& sub, EntryKind kind, std::vector<std::wstring>& list) {
    const std::wstring at = joinPath(root, sub);
    if (!isDirectory(at))
        return true;
    bool whole = true;
    std::error_code ec;
    fs::directory_iterator it(native(at), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::file_status status = it->symlink_status(ec);
        if (ec)
            break;
        const std::string name = it->path().filename().string();
        if (name.find('\\') != std::string::npos) {
            QLOG(2) << "Filesystem error: an entry name with a backslash is left out: \"" << wideToUtf8(at) << "/"
                    << name << "\"";
            whole = false;
            continue;
        }
        // A name that is not UTF-8 has no wide form: the paths built from it would name
        // another entry.
        std::wstring wideName;
        try {
            wideName = utf8ToWide(name.data(), name.size());
        } catch (const std::range_error&) {
            QLOG(2) << "Filesystem error: an entry name that is not UTF-8 is left out: \"" << wideToUtf8(at) << "\"";
            whole = false;
            continue;
        }
        const bool wanted = kind == EntryKind::Folder ? fs::is_directory(status)
                            : kind == EntryKind::File ? fs::is_regular_file(status)
                                                      : fs::is_symlink(status);
        if (wanted)
            list.push_back(joinPath(sub, wideName));
    }
    if (ec) {
        logError(ec, "directory_iterator", at);
        return false;
    }
    return whole;
}

// The regular files of root, then those of each of its folders listed already; whole tells
// whether every listing was whole.
std::vector<std::wstring> filesIn(const std::wstring& root, const std::vector<std::wstring>& folders, bool& whole) {
    std::vector<std::wstring> list;
    whole = appendEntries(root, std::wstring(), EntryKind::File, list);
    for (const std::wstring& folder : folders)
        whole = appendEntries(root, folder, EntryKind::File, list) && whole;
    return list;
}

bool isLink(const std::wstring& path) {
    std::error_code ec;
    return fs::is_symlink(fs::symlink_status(native(path), ec));
}

// Removes the symbolic links in the folder and its folders, never what they point at.
bool removeLinks(const std::wstring& folder) {
    std::vector<std::wstring> links;
    appendEntries(folder, std::wstring(), EntryKind::Link, links);
    for (const std::wstring& sub : listDirectory(folder, true))
        appendEntries(folder, sub, EntryKind::Link, links);
    for (const std::wstring& link : links) {
        std::error_code ec;
        fs::remove(native(folder + L"/" + link), ec);
        if (ec) {
            logError(ec, "remove", folder + L"/" + link);
            return false;
        }
    }
    return true;
}

} // namespace

std::wstring joinPath(const std::wstring& first, const std::wstring& second) {
    if (first.empty())
        return second;
    if (second.empty())
        return first;
    return first + L"/" + second;
}

bool exists(const std::wstring& path) {
    return test(path, "exists", [](const fs::file_status& s) { return fs::exists(s); });
}

bool isFile(const std::wstring& path) {
    return test(path, "is_regular_file", [](const fs::file_status& s) { return fs::is_regular_file(s); });
}

bool isDirectory(const std::wstring& path) {
    return test(path, "is_directory", [](const fs::file_status& s) { return fs::is_directory(s); });
}

int64_t getLastWriteTime(const std::wstring& path) {
    if (!isFile(path))
        return 0;
    std::error_code ec;
    const auto time = fs::last_write_time(native(path), ec);
    if (ec) {
        logError(ec, "last_write_time", path);
        return 0;
    }
    // One offset between the two clocks per process, so equal times always read equal.
    static const auto offset = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::system_clock::now().time_since_epoch() - fs::file_time_type::clock::now().time_since_epoch());
    const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()) + offset;
    return std::chrono::floor<std::chrono::seconds>(since).count();
}

bool writeFile(const std::wstring& path, const void* bytes, uint32_t size, bool overwrite) {
    if (exists(path) && !(isFile(path) && overwrite && removeFile(path)))
        return false;
    std::ofstream out(native(path), std::ios::binary | std::ios::trunc);
    if (out && size)
        out.write(static_cast<const char*>(bytes), size);
    out.close();
    if (!out) {
        QLOG(2) << "Filesystem error: Unable to create file";
        return false;
    }
    return true;
}

bool removeFile(const std::wstring& path) {
    if (!isFile(path))
        return false;
    std::error_code ec;
    const bool removed = fs::remove(native(path), ec);
    if (ec)
        logError(ec, "remove", path);
    return removed && !ec;
}

bool copyFile(const std::wstring& from, const std::wstring& to, bool overwrite) {
    std::error_code ec;
    const fs::copy_options options = overwrite ? fs::copy_options::overwrite_existing : fs::copy_options::none;
    if (!fs::copy_file(native(from), native(to), options, ec) || ec)
        return false;
    fs::last_write_time(native(to), fs::last_write_time(native(from), ec), ec);
    return !ec;
}

bool createDirectory(const std::wstring& path) {
    if (isDirectory(path))
        return false;
    std::error_code ec;
    const bool made = fs::create_directory(native(path), ec);
    if (ec) {
        logError(ec, "create_directory", path);
        return false;
    }
    return made;
}

bool removeEmptyDirectory(const std::wstring& path) {
    if (!isDirectory(path))
        return false;
    const size_t cut = path.find_last_of(L"/\\");
    const std::wstring base = cut == std::wstring::npos ? std::wstring() : path.substr(0, cut + 1);
    std::wstring candidate;
    do {
        ++tempCounter;
        candidate = base + L"temp_" + std::to_wstring(tempCounter);
    } while (exists(candidate));
    std::error_code ec;
    fs::rename(native(path), native(candidate), ec);
    if (ec) {
        QLOG(2) << "Filesystem error: " << ec.message();
        return false;
    }
    const bool removed = fs::remove(native(candidate), ec);
    if (ec) {
        logError(ec, "remove", candidate);
        return false;
    }
    return removed;
}

bool removeFiles(const std::wstring& folder, bool recursive) {
    // Files the listing left out are not gone either.
    bool whole = true;
    for (const std::wstring& entry : listFiles(folder, recursive, &whole))
        if (!removeFile(folder + L"/" + entry))
            return false;
    return whole;
}

bool removeDirectory(const std::wstring& folder) {
    if (isLink(folder)) {
        // The link goes, never what it points at.
        std::error_code ec;
        const bool removed = fs::remove(native(folder), ec);
        if (ec)
            logError(ec, "remove", folder);
        return removed && !ec;
    }
    if (!isDirectory(folder))
        return false;
    if (!removeLinks(folder) || !removeFiles(folder, true))
        return false;
    const std::vector<std::wstring> folders = listDirectory(folder, true);
    for (auto it = folders.rbegin(); it != folders.rend(); ++it)
        if (!removeEmptyDirectory(folder + L"/" + *it))
            return false;
    return removeEmptyDirectory(folder);
}

bool copyDirectory(const std::wstring& from, const std::wstring& to) {
    if (isLink(from) || isLink(to)) {
        QLOG(2) << "Filesystem error: not copying through a symbolic link: \"" << wideToUtf8(from) << "\" to \""
                << wideToUtf8(to) << "\"";
        return false;
    }
    if (!isDirectory(from))
        return false;
    bool existed = false;
    if (isDirectory(to)) {
        // A link left in the target would take a copied file outside it.
        if (!removeLinks(to))
            return false;
        removeFiles(to, true);
        existed = true;
    } else if (!createDirectory(to)) {
        QLOG(2) << "Can't create directory " << wideToUtf8(to);
        return false;
    }
    const std::vector<std::wstring> oldFolders = listDirectory(to, true);
    // A source not listed whole gives no mirror: the caller sees the failure and tries again.
    bool wholeFolders = true, wholeFiles = true;
    const std::vector<std::wstring> newFolders = listDirectory(from, true, &wholeFolders);
    const std::vector<std::wstring> files = filesIn(from, newFolders, wholeFiles);
    if (!wholeFolders || !wholeFiles) {
        QLOG(2) << "Can't copy directory " << wideToUtf8(from) << ": its listing is not whole";
        return false;
    }
    for (const std::wstring& folder : newFolders) {
        const std::wstring target = to + L"/" + folder;
        if (!isDirectory(target) && !createDirectory(target)) {
            QLOG(2) << "Can't create sub directory " << wideToUtf8(to);
            return false;
        }
    }
    for (const std::wstring& file : files) {
        if (!copyFile(from + L"/" + file, to + L"/" + file, true)) {
            QLOG(2) << "Can't copy file " << wideToUtf8(to);
            return false;
        }
    }
    if (existed) {
        for (auto it = oldFolders.rbegin(); it != oldFolders.rend(); ++it)
            if (std::find(newFolders.begin(), newFolders.end(), *it) == newFolders.end())
                removeDirectory(to + L"/" + *it);
    }
    return true;
}

bool rename(const std::wstring& from, const std::wstring& to) {
    if (exists(to))
        return false;
    std::error_code ec;
    fs::rename(native(from), native(to), ec);
    if (ec) {
        logError(ec, "rename", from);
        return false;
    }
    return true;
}

std::vector<std::wstring> listDirectory(const std::wstring& root, bool recursive, bool* whole) {
    std::vector<std::wstring> list;
    bool all = appendEntries(root, std::wstring(), EntryKind::Folder, list);
    if (recursive)
        for (size_t i = 0; i < list.size(); ++i) {
            const std::wstring sub = list[i];
            all = appendEntries(root, sub, EntryKind::Folder, list) && all;
        }
    if (whole)
        *whole = all;
    return list;
}

std::vector<std::wstring> listFiles(const std::wstring& root, bool recursive, bool* whole) {
    bool folders = true, files = true;
    const std::vector<std::wstring> list =
        filesIn(root, recursive ? listDirectory(root, true, &folders) : std::vector<std::wstring>(), files);
    if (whole)
        *whole = folders && files;
    return list;
}

} // namespace QNL::FSUtils
