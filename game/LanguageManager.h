// The language manager. (The least that the script host needs: the current language, key
// files and the replacement of "@key@" texts.)
#pragma once

#include <map>
#include <string>

namespace QNL {

class LanguageManager {
public:
    static LanguageManager* getInstance();
    std::string language = "en";
    // Reads a localization CSV file (column "shortCode" and one per language).
    void loadFile(const std::wstring& path, const std::wstring& prefix);
    // Every key between two "@" replaced by its text; unknown keys stay as they are.
    std::wstring localize(const std::wstring& text) const;
    std::map<std::wstring, std::wstring> keys;
};

} // namespace QNL
