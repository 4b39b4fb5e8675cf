#include "engine/core/StringUtils.h"

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace QNL {

namespace {

// Text of the range error thrown by both conversion directions.
const char* const kBadConversion = "bad conversion";

template <class String>
void splitPieces(const String& text, typename String::value_type separator, std::vector<String>& out) {
    typename String::size_type start = 0;
    while (start < text.size()) {
        const auto end = text.find(separator, start);
        if (end == String::npos) {
            out.push_back(text.substr(start));
            return;
        }
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

template <class String> bool replaceFirstOf(String& text, const String& from, const String& to) {
    const auto pos = text.find(from);
    if (pos == String::npos)
        return false;
    text.replace(pos, from.size(), to);
    return true;
}

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no stray or
// missing continuation bytes. False on the first malformed sequence.
bool decodeUtf8(const char* text, size_t size, std::wstring& out) {
    out.clear();
    out.reserve(size);
    size_t i = 0;
    while (i < size) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        uint32_t codePoint;
        size_t length;
        uint32_t minimum;
        if (lead < 0x80) {
            codePoint = lead, length = 1, minimum = 0;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            codePoint = lead & 0x1F, length = 2, minimum = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            codePoint = lead & 0x0F, length = 3, minimum = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            codePoint = lead & 0x07, length = 4, minimum = 0x10000;
        } else {
            return false;
        }
        if (size - i < length)
            return false;
        for (size_t k = 1; k < length; ++k) {
            const unsigned char byte = static_cast<unsigned char>(text[i + k]);
            if (!isContinuation(byte))
                return false;
            codePoint = (codePoint << 6) | (byte & 0x3F);
        }
        if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return false;
        out.push_back(static_cast<wchar_t>(codePoint));
        i += length;
    }
    return true;
}

std::string encodeUtf8(const wchar_t* text, size_t size) {
    std::string out;
    out.reserve(size);
    for (size_t i = 0; i < size; ++i) {
        const int64_t value = static_cast<int64_t>(text[i]);
        if (value < 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            throw std::range_error(kBadConversion);
        const uint32_t c = static_cast<uint32_t>(value);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// The C runtime's folder creation with mode 0755: no write bits for group and others on
// top of the process mask. Any failure is ignored.
void makeFolder(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (fs::create_directory(path, error))
        fs::permissions(path, fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove,
                        error);
}

} // namespace

void split(const std::string& text, char separator, std::vector<std::string>& out) {
    splitPieces(text, separator, out);
}

void splitW(const std::wstring& text, wchar_t separator, std::vector<std::wstring>& out) {
    splitPieces(text, separator, out);
}

bool splitInTwo(const std::string& text, const std::string& separator, std::string& head, std::string& tail) {
    const auto pos = text.find(separator);
    if (pos == std::string::npos)
        return false;
    std::string before = text.substr(0, pos);
    std::string after = pos + 1 < text.size() ? text.substr(pos + 1) : std::string();
    head = std::move(before);
    tail = std::move(after);
    return true;
}

bool replaceFirst(std::string& text, const std::string& from, const std::string& to) {
    return replaceFirstOf(text, from, to);
}

bool replaceFirstW(std::wstring& text, const std::wstring& from, const std::wstring& to) {
    return replaceFirstOf(text, from, to);
}

std::wstring utf8ToWide(const std::string& text) {
    std::wstring out;
    if (!decodeUtf8(text.data(), text.size(), out))
        return L"*error*";
    return out;
}

std::wstring utf8ToWide(const char* text) {
    std::wstring out;
    if (!decodeUtf8(text, std::char_traits<char>::length(text), out))
        throw std::range_error(kBadConversion);
    return out;
}

std::wstring utf8ToWide(const char* text, size_t size) {
    std::wstring out;
    if (!decodeUtf8(text, size, out))
        throw std::range_error(kBadConversion);
    return out;
}

std::string wideToUtf8(const std::wstring& text) {
    return encodeUtf8(text.data(), text.size());
}

std::string wideToUtf8(const wchar_t* text) {
    return encodeUtf8(text, std::char_traits<wchar_t>::length(text));
}

bool isNumber(const std::string& text) {
    if (text.empty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

void createDirectories(const std::string& path) {
    std::string remaining = path;
    if (remaining.empty() || remaining.back() != '/')
        remaining += '/';
    std::string prefix;
    for (;;) {
        const auto slash = remaining.find('/');
        if (slash == std::string::npos)
            return;
        prefix += remaining.substr(0, slash + 1);
        makeFolder(prefix);
        remaining.erase(0, slash + 1);
    }
}

std::u16string wideToUtf16(const std::wstring& text) {
    std::u16string out;
    out.reserve(text.size());
    for (const wchar_t c : text) {
        const uint32_t code = static_cast<uint32_t>(c);
        if (code >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
    }
    return out;
}

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace QNL
