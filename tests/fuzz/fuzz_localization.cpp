// A mod's localization table as the language manager loads it, the file's bytes served by the
// file layer, for the English and for a translated language, then a text of every key read
// (and a text of the first keys side by side) localized.
#include "tests/fuzz/FuzzReadFile.h"
#include "game/config/LanguageManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    fuzzfile::serve(data, size);
    for (const char* locale : {"en", "de"}) {
        QNL::LanguageManager manager;
        manager.locale = locale;
        manager.loadFile(L"mods/m/localization.csv", L"m:");
        std::wstring all;
        int keys = 0;
        for (const auto& entry : manager.keyTable) {
            if (entry.first.size() < 3 || entry.first.front() != L'@' || entry.first.back() != L'@')
                std::abort();
            if (++keys > 64)
                break;
            manager.localize(entry.first);
            all += entry.first + L" ";
        }
        if (manager.localize(all).size() > QNL::LanguageManager::maxLocalizedLength + all.size())
            std::abort();
    }
    return 0;
}
