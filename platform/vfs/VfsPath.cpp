#include "vfs/VfsPath.h"

#include "plat/text.h"

#include <cstdio>

namespace plat::vfs {

std::wstring normalisePath(const std::wstring& path) {
    std::wstring out;
    out.reserve(path.size());
    size_t i = 0;
    while (i < path.size()) {
        size_t end = i;
        while (end < path.size() && path[end] != L'/' && path[end] != L'\\')
            ++end;
        size_t length = end - i;
        if (length == 2 && path[i] == L'.' && path[i + 1] == L'.') {
            // Files outside the data folders are never reached.
            std::fprintf(stderr, "vfs: path with \"..\" refused: %s\n", base::wideToUtf8(path).c_str());
            return std::wstring();
        }
        if (length > 0 && !(length == 1 && path[i] == L'.')) {
            if (!out.empty())
                out.push_back(L'/');
            out.append(path, i, length);
        }
        i = end + 1;
    }
    return out;
}

namespace {

wchar_t foldChar(wchar_t c) {
    if (c < 0x80)
        return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + 32) : c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return static_cast<wchar_t>(c + 32);
    if (c >= 0x100 && c <= 0x137 && c != 0x130)
        return static_cast<wchar_t>(c | 1);
    if (c >= 0x139 && c <= 0x148)
        return (c & 1) ? static_cast<wchar_t>(c + 1) : c;
    if (c >= 0x14A && c <= 0x177)
        return static_cast<wchar_t>(c | 1);
    if (c == 0x179 || c == 0x17B || c == 0x17D)
        return static_cast<wchar_t>(c + 1);
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2)
        return static_cast<wchar_t>(c + 32);
    if (c >= 0x400 && c <= 0x40F)
        return static_cast<wchar_t>(c + 80);
    if (c >= 0x410 && c <= 0x42F)
        return static_cast<wchar_t>(c + 32);
    return c;
}

} // namespace

std::wstring foldCase(const std::wstring& text) {
    std::wstring out(text);
    for (wchar_t& c : out)
        c = foldChar(c);
    return out;
}

void splitParent(const std::wstring& path, std::wstring& parent, std::wstring& name) {
    size_t slash = path.rfind(L'/');
    if (slash == std::wstring::npos) {
        parent.clear();
        name = path;
    } else {
        parent = path.substr(0, slash);
        name = path.substr(slash + 1);
    }
}

bool isBelow(const std::wstring& key, const std::wstring& folder, std::wstring& rest) {
    if (folder.empty()) {
        rest = key;
        return true;
    }
    if (key.size() <= folder.size() || key.compare(0, folder.size(), folder) != 0 ||
        key[folder.size()] != L'/')
        return false;
    rest = key.substr(folder.size() + 1);
    return true;
}

} // namespace plat::vfs
