#include "engine/core/WideToNarrow.h"

#include <cwchar>

namespace QNL {

namespace {
std::string narrowChars(const wchar_t* text, std::size_t length) {
    std::string out(length, '\0');
    for (std::size_t i = 0; i < length; ++i)
        out[i] = static_cast<char>(static_cast<unsigned char>(text[i] & 0xFF));
    return out;
}
} // namespace

std::string wideToNarrow(const wchar_t* text) {
    if (!text)
        return std::string();
    return narrowChars(text, std::wcslen(text));
}

std::string wideToNarrow(const std::wstring& text) {
    return narrowChars(text.data(), text.size());
}

} // namespace QNL
