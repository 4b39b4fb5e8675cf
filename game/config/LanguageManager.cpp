#include "game/config/LanguageManager.h"

#include "game/store/FSUtils.h"
#include "game/store/StorePlatform.h"
#include "game/app/UserSettings.h"

#include <engine/core/CSVReaderW.h>
#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>

#include <algorithm>
#include <atomic>

namespace QNL {

namespace {
LanguageManager* g_languageManager = nullptr;

const char* const languageCodes[] = {"de", "ru", "en", "fr", "pt-Br", "zh-CN", "pl", "it", "es"};
} // namespace

LanguageManager* LanguageManager::getInstance() {
    if (!g_languageManager) {
        g_languageManager = new LanguageManager();
        g_languageManager->init();
    }
    return g_languageManager;
}

void LanguageManager::destroyInstance() {
    delete g_languageManager;
    g_languageManager = nullptr;
}

std::string getLanguageCode(int index) {
    if (index < 0 || index > 8) {
        QLOG(0) << "WARNING! Error language type: " << index;
        return "en";
    }
    return languageCodes[index];
}

void LanguageManager::init() {
    locale.clear();
    keyTable.clear();
    const std::string storeCode = StorePlatform::getInstance()->getLanguage();
    locale = UserSettings::getValue("Lang", storeCode);
    if (std::none_of(std::begin(languageCodes), std::end(languageCodes),
                     [&](const char* code) { return locale == code; })) {
        QLOG(0) << "ERROR! Language identificator not valid: " << locale
                << " , set default language: " << storeCode;
        locale = storeCode;
    }
    QLOG(0) << "LanguageManager locale = [" << locale << "]";
    loadAll();
    QLOG(0) << "LanguageManager init finished (" << keyTable.size() << " shortcodes total)";
}

void LanguageManager::loadAll() {
    keyTable.clear();
    loadFile(L"cfg/localization.csv", L"");
    for (const wchar_t* folder : {L"mods", L"scenarios", L"maps", L"colorcorrection"}) {
        for (const std::wstring& item : FSUtils::listDirectory(folder, false)) {
            const std::wstring path = std::wstring(folder) + L"/" + item + L"/localization.csv";
            if (FSUtils::isFile(path))
                loadFile(path, item + L":");
            else
                QLOG(0) << "Missed localization at " << wideToUtf8(path);
        }
    }
}

void LanguageManager::loadFile(const std::wstring& path, const std::wstring& prefix) {
    const CSVReaderW table(path);
    const int s = table.findColumn("shortCode");
    const int e = table.findColumn("en");
    if (s < 0 || e < 0) {
        QLOG(0) << "Invalid CSV file " << wideToUtf8(path);
        return;
    }
    const int l = table.findColumn(locale);
    const int needed = std::max(s, e);
    for (const auto& row : table.getTable()) {
        const int cells = static_cast<int>(row.size());
        if (cells <= needed)
            continue;
        const std::wstring key = prefix + row[static_cast<size_t>(s)];
        if (key.empty())
            continue;
        std::wstring value = l >= 0 && l < cells ? row[static_cast<size_t>(l)] : std::wstring();
        bool fallback = false;
        if (value.empty() && locale != "en") {
            value = row[static_cast<size_t>(e)];
            fallback = true;
        }
        addString(key, value, fallback);
    }
}

void LanguageManager::addString(const std::wstring& key, const std::wstring& text, bool fallback) {
    const std::wstring full = L"@" + key + L"@";
    if (fallback) {
        auto it = keyTable.find(full);
        if (it != keyTable.end() && !it->second.fallback)
            return;
    }
    keyTable[full] = LocalizedText{text, fallback};
}

bool replaceAll(std::wstring& text, const std::wstring& key, const std::wstring& value, size_t limit) {
    if (key.empty())
        return true;
    size_t pos = text.find(key);
    while (pos != std::wstring::npos && pos < text.size()) {
        if (value.size() > key.size() && text.size() - key.size() + value.size() > limit)
            return false;
        text.replace(pos, key.size(), value);
        pos = text.find(key, pos + value.size());
    }
    return true;
}

std::wstring LanguageManager::localize(const std::wstring& text) const {
    if (text.empty() || text.find(L'@') == std::wstring::npos)
        return text;
    std::wstring result = text;
    for (int pass = 0; pass < maxLocalizePasses; ++pass) {
        const std::wstring before = result;
        for (const auto& [key, entry] : keyTable)
            if (!replaceAll(result, key, entry.text, std::max(maxLocalizedLength, text.size()))) {
                static std::atomic<bool> logged{false};
                if (!logged.exchange(true)) {
                    QLOG(2) << "localize: the translations of [" << wideToUtf8(text.substr(0, 64))
                            << "] keep growing past " << maxLocalizedLength << " characters; left as they stand";
                }
                return before;
            }
        if (result == before || result.find(L'@') == std::wstring::npos)
            break;
    }
    return result;
}

CEGUI::String toGuiString(const std::wstring& text) {
    CEGUI::String out;
    for (wchar_t c : text)
        out += static_cast<CEGUI::utf32>(c);
    return out;
}

std::wstring fromGuiString(const CEGUI::String& text) {
    std::wstring out;
    out.reserve(text.length());
    for (CEGUI::String::size_type i = 0; i < text.length(); ++i)
        out.push_back(static_cast<wchar_t>(text[i]));
    return out;
}

} // namespace QNL
