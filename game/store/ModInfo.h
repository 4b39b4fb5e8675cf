// The installed mods: a mod's record (its version file), the enabled list ("ModList"), the
// check of a save's mods, and the kinds of content with their local folders.
//
// Threads: no state; called on the main thread, the level thread and the crash reporter.
#pragma once

#include <string>
#include <vector>

namespace QNL {

enum ContentType : int {
    CONTENT_UNKNOWN = 0,
    CONTENT_MODIFICATION = 1,
    CONTENT_SCENARIO = 2,
    CONTENT_MAP = 3,
    CONTENT_COLOR_CORRECTION = 4,
    CONTENT_ALL = 5,
};

// "Unknown", "Modification", "Scenario", "Map", "ColorCorrection", "All"; empty otherwise.
std::string getContentTypeName(int type);
// "@" + name + "@", localized.
std::wstring getContentTypeLabel(int type);
// "mods", "scenarios", "maps", "colorcorrection"; empty for the others.
std::string getContentFolder(int type);
// The type whose name is exactly the text; CONTENT_UNKNOWN when none is.
int getContentTypeByName(const std::string& name);

// The game version that version files and workshop tags carry.
extern const char* const gameVersionText;

struct ModInfo {
    // The installed mod's record, read from "mods/<id>/version.txt".
    explicit ModInfo(std::string modId);
    ModInfo(std::string modId, std::string gameVersion, std::string modVersion);

    // 0 older, 1 the same text, 2 newer, 3 the same numbers in another text, 4 unreadable.
    int checkGameVersion() const;

    std::string id;
    std::string gameVersion;
    // One character of code 0 until a version file says otherwise.
    std::string modVersion;
};

// One record per identifier of the setting "ModList" ("|"-separated), in order.
std::vector<ModInfo> getEnabledMods();

// Sorts the mods a save needs: enabled with other versions (changed, also logged), without a
// folder (missing) or present but not enabled. Returns true.
bool checkModsVersions(const std::vector<ModInfo>& needed, std::vector<ModInfo>& changed,
                       std::vector<ModInfo>& notEnabled, std::vector<ModInfo>& missing);

} // namespace QNL
