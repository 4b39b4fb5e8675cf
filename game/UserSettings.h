// The user's settings by name. (Kept in memory here; the registry store comes with the
// main window and settings.)
#pragma once

#include <string>

namespace QNL {

class UserSettings {
public:
    // The stored text when it exists and is not empty, else the default.
    static std::string getValue(const std::string& name, const std::string& defaultText);
    static void setValue(const std::string& name, const std::string& text);
    static void clear();
};

} // namespace QNL
