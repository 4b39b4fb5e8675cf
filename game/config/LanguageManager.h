// The language the game speaks and the key table of that language: every "@key@" of a text
// is replaced by its translation.
#pragma once

#include <CEGUI/String.h>

#include <cstddef>
#include <map>
#include <string>

namespace QNL {

struct LocalizedText {
    std::wstring text;
    bool fallback = false;
};

class LanguageManager {
public:
    static LanguageManager* getInstance();
    static void destroyInstance();

    void init();
    void loadAll();
    void loadFile(const std::wstring& path, const std::wstring& prefix);
    void addString(const std::wstring& key, const std::wstring& text, bool fallback);
    std::wstring localize(const std::wstring& text) const;

    std::string locale;
    std::map<std::wstring, LocalizedText> keyTable;

    // The passes of localize() stop here when translations keep expanding into each other.
    static constexpr int maxLocalizePasses = 32;
    // A pass that would make the text longer than this (a translation holding its own key twice
    // doubles it every pass) is not taken: the text stays as the pass before left it.
    static constexpr size_t maxLocalizedLength = 1u << 16;
};

std::string getLanguageCode(int index);
// Replaces every key in the text by the value, left to right; false (the text partly replaced)
// when the text would grow past limit characters.
bool replaceAll(std::wstring& text, const std::wstring& key, const std::wstring& value,
                size_t limit = std::wstring::npos);
CEGUI::String toGuiString(const std::wstring& text);
std::wstring fromGuiString(const CEGUI::String& text);

} // namespace QNL
