// The registry under the current user: one text file per key (see plat/win/registry.h).
#include "plat/win/registry.h"

#include "base/Config.h"
#include "base/Faults.h"
#include "base/ReplaceFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace plat::win {

struct RegistryKey {
    std::vector<std::string> path; // components below HKCU, as found on disk
    std::string file;              // the key's .reg file
};

namespace {

const char* const fileHeader = "brackenmoor-registry 1";

std::mutex keysLock;
std::set<RegistryKey*>& liveKeys() {
    static auto* keys = new std::set<RegistryKey*>;
    return *keys;
}

RegistryKey* findKey(HKEY key) {
    std::lock_guard<std::mutex> lock(keysLock);
    return liveKeys().count(key) ? key : nullptr;
}

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

std::vector<std::string> splitKeyPath(const char* text) {
    std::vector<std::string> parts;
    std::string part;
    for (const char* p = text ? text : "";; ++p) {
        if (*p == '\\' || *p == '/' || *p == 0) {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
            if (*p == 0)
                break;
        } else {
            part += *p;
        }
    }
    return parts;
}

// The entry of folder whose name matches name without regard to case (the exact name first).
std::string findEntry(const std::string& folder, const std::string& name) {
    struct stat info;
    if (stat((folder + "/" + name).c_str(), &info) == 0)
        return name;
    std::string found;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            if (sameName(entry->d_name, name)) {
                found = entry->d_name;
                break;
            }
        }
        closedir(dir);
    }
    return found;
}

DWORD mkdirError(int err) {
    if (err == EEXIST || err == ENOTDIR)
        return ERROR_PATH_NOT_FOUND;
    return errnoToWin32(err);
}

// Makes sure folder exists as a folder (parents included).
DWORD ensureFolder(const std::string& folder) {
    struct stat info;
    if (stat(folder.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode) ? ERROR_SUCCESS : ERROR_PATH_NOT_FOUND;
    size_t slash = folder.find_last_of('/');
    if (slash != std::string::npos && slash > 0) {
        DWORD parent = ensureFolder(folder.substr(0, slash));
        if (parent != ERROR_SUCCESS)
            return parent;
    }
    if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
        return mkdirError(errno);
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return ERROR_PATH_NOT_FOUND;
    return ERROR_SUCCESS;
}

std::string rootFolder() {
    return plat::base::config::get("BRK_CONFIG_DIR") + "/registry/HKCU";
}

// Walks (and with create, makes) the folders of path; returns the key file in out.
DWORD locateKey(const std::vector<std::string>& path, bool create, std::vector<std::string>& onDisk,
                std::string& file) {
    if (path.empty())
        return ERROR_INVALID_PARAMETER;
    std::string folder = rootFolder();
    if (create) {
        DWORD made = ensureFolder(folder);
        if (made != ERROR_SUCCESS)
            return made;
    }
    onDisk.clear();
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        std::string entry = findEntry(folder, path[i]);
        if (entry.empty()) {
            if (!create)
                return ERROR_FILE_NOT_FOUND;
            entry = path[i];
            if (mkdir((folder + "/" + entry).c_str(), 0755) != 0)
                return mkdirError(errno);
        }
        folder += "/" + entry;
        struct stat info;
        if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            return ERROR_PATH_NOT_FOUND;
        onDisk.push_back(entry);
    }
    std::string leaf = findEntry(folder, path.back() + ".reg");
    if (leaf.empty())
        leaf = path.back() + ".reg";
    onDisk.push_back(leaf.substr(0, leaf.size() - 4));
    file = folder + "/" + leaf;
    return ERROR_SUCCESS;
}

// ---- the file format ----
//
// Files are parsed without copying: each line is checked and kept as views into the text,
// and only the value asked for is decoded. A write replaces or appends one line and keeps
// every other line as it was.

struct Value {
    DWORD type = REG_SZ;
    std::string data; // REG_SZ: without its terminating NUL
};

void escapeInto(std::string& out, std::string_view text) {
    for (unsigned char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20 || c == 0x7f) {
                static const char digits[] = "0123456789abcdef";
                out += "\\x";
                out += digits[c >> 4];
                out += digits[c & 15];
            } else {
                out += static_cast<char>(c);
            }
        }
    }
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    c = lower(c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Checks escaped text up to an unescaped quote (quoted: the quote ends it and `end` is set
// after it) or to its end.
bool checkEscaped(std::string_view text, bool quoted, size_t& end) {
    for (size_t pos = 0; pos < text.size();) {
        char c = text[pos++];
        if (quoted && c == '"') {
            end = pos;
            return true;
        }
        if (c != '\\')
            continue;
        if (pos >= text.size())
            return false;
        char e = text[pos++];
        if (e == 'x') {
            if (pos + 2 > text.size() || hexDigit(text[pos]) < 0 || hexDigit(text[pos + 1]) < 0)
                return false;
            pos += 2;
        } else if (e != '\\' && e != '"' && e != 'n' && e != 'r' && e != 't') {
            return false;
        }
    }
    end = text.size();
    return !quoted;
}

std::string unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
        char c = text[pos++];
        if (c != '\\') {
            out += c;
            continue;
        }
        char e = text[pos++];
        switch (e) {
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'x':
            out += static_cast<char>(hexDigit(text[pos]) * 16 + hexDigit(text[pos + 1]));
            pos += 2;
            break;
        default:
            out += e;
            break;
        }
    }
    return out;
}

bool checkHex(std::string_view hex) {
    if (hex.size() % 2)
        return false;
    for (char c : hex)
        if (hexDigit(c) < 0)
            return false;
    return true;
}

std::string decodeHex(std::string_view hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(hexDigit(hex[i]) * 16 + hexDigit(hex[i + 1]));
    return bytes;
}

// One checked line: "<name>"=<type>:<data>, as views into the file text.
struct Line {
    std::string_view whole;
    std::string_view name; // escaped
    std::string_view type;
    std::string_view data;
};

bool splitLine(std::string_view text, Line& line) {
    line.whole = text;
    if (text.empty() || text[0] != '"')
        return false;
    size_t nameEnd = 0;
    if (!checkEscaped(text.substr(1), true, nameEnd))
        return false;
    line.name = text.substr(1, nameEnd - 1);
    size_t pos = 1 + nameEnd;
    if (pos >= text.size() || text[pos] != '=')
        return false;
    size_t colon = text.find(':', pos);
    if (colon == std::string_view::npos)
        return false;
    line.type = text.substr(pos + 1, colon - pos - 1);
    line.data = text.substr(colon + 1);
    size_t ignored;
    if (line.type == "sz")
        return checkEscaped(line.data, false, ignored);
    if (line.type == "dword")
        return line.data.size() == 8 && checkHex(line.data);
    return line.type == "binary" && checkHex(line.data);
}

bool nameMatches(const Line& line, const std::string& name) {
    if (line.name.find('\\') == std::string_view::npos)
        return sameName(std::string(line.name), name);
    return sameName(unescape(line.name), name);
}

Value decodeValue(const Line& line) {
    Value value;
    if (line.type == "sz") {
        value.data = unescape(line.data);
    } else if (line.type == "dword") {
        std::string bigEndian = decodeHex(line.data); // written most significant byte first
        value.type = REG_DWORD;
        value.data.assign(bigEndian.rbegin(), bigEndian.rend());
    } else {
        value.type = REG_BINARY;
        value.data = decodeHex(line.data);
    }
    return value;
}

// A line for a value, under the name as it is to stay (escaped).
std::string formatLine(std::string_view escapedName, const Value& value) {
    std::string line = "\"";
    line += escapedName;
    line += "\"=";
    static const char digits[] = "0123456789abcdef";
    if (value.type == REG_SZ) {
        line += "sz:";
        escapeInto(line, value.data);
    } else if (value.type == REG_DWORD) {
        line += "dword:";
        for (size_t i = value.data.size(); i-- > 0;) {
            unsigned char c = static_cast<unsigned char>(value.data[i]);
            line += digits[c >> 4];
            line += digits[c & 15];
        }
    } else {
        line += "binary:";
        for (unsigned char c : value.data) {
            line += digits[c >> 4];
            line += digits[c & 15];
        }
    }
    return line;
}

enum class FileState { Ok, Missing, Damaged, Unreadable };

// The buffers are kept per thread: growing and dropping a heap block of the file's size at
// every call made writes slow (the allocator gives the memory back each time).
std::string& threadText() {
    static thread_local std::string text;
    return text;
}
std::vector<Line>& threadLines() {
    static thread_local std::vector<Line> lines;
    return lines;
}
std::string& threadOutput() {
    static thread_local std::string text;
    return text;
}

// One KeyFile at a time per thread.
struct KeyFile {
    FileState state = FileState::Missing;
    DWORD error = ERROR_SUCCESS; // for Unreadable
    std::string& text;
    std::vector<Line>& lines; // views into text: a KeyFile is never copied or moved
    KeyFile() : text(threadText()), lines(threadLines()) {
        text.clear();
        lines.clear();
    }
    KeyFile(const KeyFile&) = delete;
    KeyFile& operator=(const KeyFile&) = delete;

    const Line* find(const std::string& name) const {
        for (const Line& line : lines)
            if (nameMatches(line, name))
                return &line;
        return nullptr;
    }
};

bool readWhole(int fd, std::string& text) {
    struct stat info;
    if (fstat(fd, &info) == 0 && info.st_size > 0)
        text.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        text.append(buffer, static_cast<size_t>(got));
    }
}

void readKeyFile(const std::string& file, KeyFile& result) {
    int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        result.state = errno == ENOENT ? FileState::Missing : FileState::Unreadable;
        result.error = errnoToWin32(errno);
        return;
    }
    bool complete = readWhole(fd, result.text);
    int err = errno;
    close(fd);
    if (!complete) {
        result.state = FileState::Unreadable;
        result.error = errnoToWin32(err);
        return;
    }
    result.state = FileState::Damaged;
    std::string_view text = result.text;
    const std::string header = std::string(fileHeader) + "\n";
    if (text.substr(0, header.size()) != header)
        return;
    size_t start = header.size();
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            return; // every line ends with a newline: a cut file is damaged
        Line line;
        if (!splitLine(text.substr(start, end - start), line))
            return;
        result.lines.push_back(line);
        start = end + 1;
    }
    result.state = FileState::Ok;
}

DWORD writeKeyText(const std::string& file, const std::string& text) {
    const int failed = plat::base::replaceFile(file, text);
    return failed == 0 ? ERROR_SUCCESS : errnoToWin32(failed);
}

// Holds flock on the key's sibling lock file.
class FileLock {
public:
    explicit FileLock(const std::string& file) {
        fd_ = open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0) {
            error_ = errnoToWin32(errno);
            return;
        }
        while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~FileLock() {
        if (fd_ >= 0)
            close(fd_); // releases the lock
    }
    DWORD error() const { return error_; }

private:
    int fd_ = -1;
    DWORD error_ = ERROR_SUCCESS;
};

LSTATUS openOrCreate(HKEY parent, LPCSTR subKey, bool create, PHKEY result, DWORD* disposition) {
    if (!result)
        return ERROR_INVALID_PARAMETER;
    std::vector<std::string> path;
    if (parent != HKEY_CURRENT_USER) {
        RegistryKey* base = findKey(parent);
        if (!base)
            return ERROR_INVALID_HANDLE;
        path = base->path;
    }
    for (std::string& part : splitKeyPath(subKey))
        path.push_back(std::move(part));
    auto key = std::make_unique<RegistryKey>();
    DWORD located = locateKey(path, create, key->path, key->file);
    if (located != ERROR_SUCCESS)
        return static_cast<LSTATUS>(located);
    struct stat info;
    bool exists = stat(key->file.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode))
        return ERROR_ACCESS_DENIED;
    DWORD how = REG_OPENED_EXISTING_KEY;
    if (!exists) {
        if (!create)
            return ERROR_FILE_NOT_FOUND;
        FileLock lock(key->file);
        if (lock.error() != ERROR_SUCCESS)
            return static_cast<LSTATUS>(lock.error());
        if (stat(key->file.c_str(), &info) != 0) {
            DWORD written = writeKeyText(key->file, std::string(fileHeader) + "\n");
            if (written != ERROR_SUCCESS)
                return static_cast<LSTATUS>(written);
            how = REG_CREATED_NEW_KEY;
        }
    }
    RegistryKey* raw = key.release();
    {
        std::lock_guard<std::mutex> lock(keysLock);
        liveKeys().insert(raw);
    }
    *result = raw;
    if (disposition)
        *disposition = how;
    return ERROR_SUCCESS;
}

} // namespace

bool registryKeyDamaged(HKEY key) {
    RegistryKey* found = findKey(key);
    if (!found)
        return false;
    KeyFile file;
    readKeyFile(found->file, file);
    return file.state == FileState::Damaged;
}

std::string registryKeyFile(HKEY key) {
    RegistryKey* found = findKey(key);
    return found ? found->file : std::string();
}

} // namespace plat::win

using namespace plat::win;

LSTATUS RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM, const SECURITY_ATTRIBUTES*,
                        PHKEY result, DWORD* disposition) {
    int64_t code;
    if (plat::base::takeFault("RegCreateKeyExA", code))
        return static_cast<LSTATUS>(code);
    return openOrCreate(key, subKey, true, result, disposition);
}

LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM, PHKEY result) {
    int64_t code;
    if (plat::base::takeFault("RegOpenKeyExA", code))
        return static_cast<LSTATUS>(code);
    return openOrCreate(key, subKey, false, result, nullptr);
}

LSTATUS RegQueryValueExA(HKEY key, LPCSTR valueName, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
    int64_t code;
    if (plat::base::takeFault("RegQueryValueExA", code))
        return static_cast<LSTATUS>(code);
    RegistryKey* found = findKey(key);
    if (!found)
        return ERROR_INVALID_HANDLE;
    if (data && !size)
        return ERROR_INVALID_PARAMETER;
    KeyFile file;
    readKeyFile(found->file, file);
    switch (file.state) {
    case FileState::Missing:
        return ERROR_FILE_NOT_FOUND;
    case FileState::Unreadable:
        return static_cast<LSTATUS>(file.error);
    case FileState::Damaged:
        return ERROR_BADDB;
    case FileState::Ok:
        break;
    }
    const Line* line = file.find(valueName ? valueName : "");
    if (!line)
        return ERROR_FILE_NOT_FOUND;
    Value value = decodeValue(*line);
    if (value.type == REG_SZ)
        value.data += '\0';
    if (type)
        *type = value.type;
    const DWORD needed = static_cast<DWORD>(value.data.size());
    if (data) {
        if (*size < needed) {
            *size = needed;
            return ERROR_MORE_DATA;
        }
        std::memcpy(data, value.data.data(), value.data.size());
    }
    if (size)
        *size = needed;
    return ERROR_SUCCESS;
}

namespace {

// Rewrites the key file under its lock with the line of name replaced (keeping the name's
// first case), appended when absent, or removed when replacement is null.
LSTATUS rewriteKey(HKEY key, const std::string& name, const Value* replacement) {
    RegistryKey* found = findKey(key);
    if (!found)
        return ERROR_INVALID_HANDLE;
    FileLock lock(found->file);
    if (lock.error() != ERROR_SUCCESS)
        return static_cast<LSTATUS>(lock.error());
    KeyFile file;
    readKeyFile(found->file, file);
    if (file.state == FileState::Unreadable)
        return static_cast<LSTATUS>(file.error);
    if (file.state == FileState::Damaged) {
        rename(found->file.c_str(), (found->file + ".damaged").c_str());
        file.lines.clear();
    }
    std::string& text = threadOutput();
    text.assign(fileHeader);
    text += '\n';
    bool done = false;
    for (const Line& line : file.lines) {
        if (!done && nameMatches(line, name)) {
            done = true;
            if (replacement) {
                text += formatLine(line.name, *replacement);
                text += '\n';
            }
            continue;
        }
        text += line.whole;
        text += '\n';
    }
    if (!done) {
        if (!replacement)
            return ERROR_FILE_NOT_FOUND;
        std::string escapedName;
        escapeInto(escapedName, name);
        text += formatLine(escapedName, *replacement);
        text += '\n';
    }
    return static_cast<LSTATUS>(writeKeyText(found->file, text));
}

} // namespace

LSTATUS RegSetValueExA(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD size) {
    int64_t code;
    if (plat::base::takeFault("RegSetValueExA", code))
        return static_cast<LSTATUS>(code);
    if ((size && !data) || (type != REG_SZ && type != REG_DWORD && type != REG_BINARY) ||
        (type == REG_DWORD && size != 4))
        return ERROR_INVALID_PARAMETER;
    Value stored;
    stored.type = type;
    stored.data.assign(reinterpret_cast<const char*>(data), size);
    if (type == REG_SZ && !stored.data.empty() && stored.data.back() == '\0')
        stored.data.pop_back();
    return rewriteKey(key, valueName ? valueName : "", &stored);
}

LSTATUS RegDeleteValueA(HKEY key, LPCSTR valueName) {
    return rewriteKey(key, valueName ? valueName : "", nullptr);
}

LSTATUS RegCloseKey(HKEY key) {
    if (key == HKEY_CURRENT_USER)
        return ERROR_SUCCESS;
    {
        std::lock_guard<std::mutex> lock(keysLock);
        if (!liveKeys().erase(key))
            return ERROR_INVALID_HANDLE;
    }
    delete key;
    return ERROR_SUCCESS;
}
