// An installed mod's "version.txt" as the mod list and the load window read it, and the check
// of its game version.
#include "tests/fuzz/FuzzModFolder.h"

#include "game/app/UserSettings.h"
#include "game/config/LanguageManager.h"
#include "game/store/ModInfo.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The settings and the language manager the mod records name, answered without the game.
namespace QNL {
std::string UserSettings::getValue(const std::string&, const char* defaultText) { return defaultText; }
LanguageManager* LanguageManager::getInstance() {
    static LanguageManager manager;
    return &manager;
}
std::wstring LanguageManager::localize(const std::wstring& text) const { return text; }
} // namespace QNL

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16))
        return 0;
    fuzzmods::writeModFile("version.txt", data, size);
    const QNL::ModInfo mod("m");
    mod.checkGameVersion();
    std::vector<QNL::ModInfo> changed, notEnabled, missing;
    QNL::checkModsVersions({mod}, changed, notEnabled, missing);
    return 0;
}
