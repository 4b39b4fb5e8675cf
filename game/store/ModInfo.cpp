#include "game/store/ModInfo.h"

#include "game/app/UserSettings.h"
#include "game/config/LanguageManager.h"
#include "game/store/FSUtils.h"

#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>

#include <cctype>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace QNL {

namespace {

// The bytes of a version file that are read.
constexpr size_t maxVersionFileBytes = 4096;

const char* const contentTypeNames[] = {"Unknown", "Modification", "Scenario", "Map", "ColorCorrection", "All"};
const char* const contentTypeFolders[] = {"", "mods", "scenarios", "maps", "colorcorrection", ""};

// Pieces before each separator, even empty ones; the rest only when not empty.
std::vector<std::string> splitModText(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start)) {
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    if (start < text.size())
        pieces.push_back(text.substr(start));
    return pieces;
}

// A version part as an unsigned 32-bit number; false when it is none.
bool readVersionPart(const std::string& text, uint32_t& value) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    uint64_t number = 0;
    size_t digits = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i, ++digits) {
        number = number * 10 + static_cast<uint64_t>(text[i] - '0');
        if (number > 0xFFFFFFFFull)
            return false;
    }
    if (digits == 0 || (negative && number != 0))
        return false;
    value = static_cast<uint32_t>(number);
    return true;
}

// One line into `field`, as getline does: a read that starts at the end of the file leaves
// it untouched, one that finds an empty last line empties it.
void readVersionLine(std::istream& in, std::string& field) {
    if (!std::getline(in, field))
        return;
    if (!field.empty() && field.back() == '\r')
        field.pop_back();
}

} // namespace

const char* const gameVersionText = "1.1.4217";

std::string getContentTypeName(int type) { return type >= 0 && type <= 5 ? contentTypeNames[type] : std::string(); }

std::wstring getContentTypeLabel(int type) {
    return LanguageManager::getInstance()->localize(utf8ToWide("@" + getContentTypeName(type) + "@"));
}

std::string getContentFolder(int type) { return type >= 0 && type <= 5 ? contentTypeFolders[type] : std::string(); }

int getContentTypeByName(const std::string& name) {
    for (int type = 0; type <= 5; ++type)
        if (name == contentTypeNames[type])
            return type;
    return CONTENT_UNKNOWN;
}

ModInfo::ModInfo(std::string modId) : id(std::move(modId)), modVersion(1, '\0') {
    const std::wstring path = utf8ToWide("mods/" + id + "/version.txt");
    if (!FSUtils::isFile(path))
        return;
    try {
        std::ifstream in(wideToUtf8(path));
        if (!in)
            throw std::runtime_error("open");
        // Two short lines: only the start of the file is read, so a mod's huge file costs
        // no more than a small one.
        std::string head(maxVersionFileBytes, '\0');
        in.read(&head[0], static_cast<std::streamsize>(head.size()));
        if (in.bad())
            throw std::runtime_error("read");
        head.resize(static_cast<size_t>(in.gcount()));
        std::istringstream lines(head);
        readVersionLine(lines, gameVersion);
        readVersionLine(lines, modVersion);
    } catch (const std::exception&) {
        QLOG(0) << "Error during reading " << wideToUtf8(path);
    }
}

ModInfo::ModInfo(std::string modId, std::string game, std::string mod)
    : id(std::move(modId)), gameVersion(std::move(game)), modVersion(std::move(mod)) {}

int ModInfo::checkGameVersion() const {
    if (gameVersion == gameVersionText)
        return 1;
    static const uint32_t own[3] = {1, 1, 4217};
    const std::vector<std::string> parts = splitModText(gameVersion, '.');
    for (size_t i = 0; i < 3; ++i) {
        uint32_t value = 0;
        if (i >= parts.size() || !readVersionPart(parts[i], value))
            return 4;
        if (value < own[i])
            return 0;
        if (value > own[i])
            return 2;
    }
    return 3;
}

std::vector<ModInfo> getEnabledMods() {
    std::vector<ModInfo> mods;
    for (const std::string& piece : splitModText(UserSettings::getValue("ModList", ""), '|'))
        mods.emplace_back(piece);
    return mods;
}

bool checkModsVersions(const std::vector<ModInfo>& needed, std::vector<ModInfo>& changed,
                       std::vector<ModInfo>& notEnabled, std::vector<ModInfo>& missing) {
    const std::vector<ModInfo> enabled = getEnabledMods();
    for (const ModInfo& mod : needed) {
        const bool present = FSUtils::isDirectory(utf8ToWide("mods/" + mod.id));
        const ModInfo* found = nullptr;
        for (const ModInfo& e : enabled) {
            if (e.id == mod.id) {
                found = &e;
                break;
            }
        }
        if (found && (found->gameVersion != mod.gameVersion || found->modVersion != mod.modVersion)) {
            QLOG(0) << "Mod version changed from " << mod.gameVersion << "|" << mod.modVersion << " to "
                    << found->gameVersion << "|" << found->modVersion;
            changed.push_back(mod);
        }
        if (!present)
            missing.push_back(mod);
        else if (!found)
            notEnabled.push_back(mod);
    }
    return true;
}

} // namespace QNL
