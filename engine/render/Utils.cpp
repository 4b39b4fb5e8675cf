#include "engine/render/Utils.h"

#include <cctype>
#include <locale>
#include <stdexcept>
#include <vector>

namespace QNL {

namespace {

// The user's default locale (all categories), or the classic one when the environment
// names a locale the system does not have.
std::locale makeModuleLocale() {
    try {
        return std::locale("");
    } catch (const std::runtime_error&) {
        return std::locale::classic();
    }
}

const std::locale& moduleLocale() {
    static const std::locale locale = makeModuleLocale();
    return locale;
}

// Made at start-up, before any thread can ask for it.
[[maybe_unused]] const std::locale& startUpLocale = moduleLocale();

} // namespace

std::wstring normalizePath(std::wstring path) {
    for (wchar_t& c : path)
        if (c == L'\\')
            c = L'/';
    for (wchar_t& c : path)
        c = static_cast<wchar_t>(std::tolower(static_cast<int>(static_cast<unsigned>(c) & 0xFFu)));
    return path;
}

std::string narrowWithLocale(const std::wstring& text) {
    if (text.empty())
        return std::string();
    std::vector<char> narrow(text.size());
    std::use_facet<std::ctype<wchar_t>>(moduleLocale())
        .narrow(text.data(), text.data() + text.size(), '?', narrow.data());
    return std::string(narrow.data(), narrow.size());
}

bool isIntegerText(const std::wstring& text) {
    if (text.empty())
        return false;
    for (wchar_t c : text)
        if (c != L'+' && c != L'-' && (c < L'0' || c > L'9'))
            return false;
    return true;
}

std::string getUsageName(D3D11_USAGE usage) {
    switch (static_cast<int>(usage)) {
    case 0:
        return "default";
    case 1:
        return "immutable";
    case 2:
        return "dynamic";
    case 3:
        return "staging";
    default:
        return "unknown";
    }
}

} // namespace QNL

std::ostream& operator<<(std::ostream& out, const D3DXVECTOR3& vector) {
    return out << '(' << vector.x << ", " << vector.y << ", " << vector.z << ')';
}
