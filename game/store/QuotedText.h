// Texts the game writes between double quotes for a reader that takes a backslash as escape
// (the localization tables, the scripts' stringToTable). Inline, so every user links alone.
#pragma once

#include <string>

namespace QNL {

// The text between double quotes, with each quote and backslash in it escaped by a backslash.
inline std::string quoteEscaped(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

} // namespace QNL
