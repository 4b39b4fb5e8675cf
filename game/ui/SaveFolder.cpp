#include "game/ui/SaveFolder.h"

#include <plat/text.h>

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid.hpp>

#include <chrono>
#include <ctime>
#include <cwctype>
#include <filesystem>
#include <system_error>

namespace QNL {

namespace savefolder {

namespace fs = std::filesystem;

const std::wstring extension = L".lvl";

// Names go to and come from the file system as UTF-8, whatever the C library's locale: a
// wide path converted by the locale fails on any letter outside ASCII.
fs::path nativePath(const std::wstring& path) { return fs::path(plat::base::wideToUtf8(path)); }

std::wstring fileNameOf(const fs::directory_entry& entry) {
    return plat::base::utf8ToWide(entry.path().filename().string());
}

bool isSaveEntry(const fs::directory_entry& entry) {
    std::error_code error;
    return entry.is_regular_file(error) && isLevelFileName(fileNameOf(entry));
}

bool folderExists() {
    std::error_code error;
    return fs::is_directory(nativePath(levelsFolder()), error);
}

template <class Visit> void forEachSave(Visit visit) {
    if (!folderExists())
        return;
    std::error_code error;
    for (fs::directory_iterator it(nativePath(levelsFolder()), error), end; !error && it != end; it.increment(error))
        if (isSaveEntry(*it))
            visit(*it);
}

} // namespace savefolder

std::wstring levelsFolder() { return L"save//"; }

bool hasLevelExtension(const std::wstring& fileName) {
    return fileName.size() >= 4 && fileName.compare(fileName.size() - 4, 4, savefolder::extension) == 0;
}

bool isLevelFileName(const std::wstring& fileName) {
    std::wstring lower = fileName;
    for (wchar_t& c : lower)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return hasLevelExtension(lower);
}

std::vector<LevelFile> listLevelFiles() {
    std::vector<LevelFile> files;
    savefolder::forEachSave([&files](const std::filesystem::directory_entry& entry) {
        const std::wstring fileName = savefolder::fileNameOf(entry);
        LevelFile file;
        file.name = fileName.substr(0, fileName.size() - 4);
        file.path = levelsFolder() + fileName;
        std::error_code error;
        file.writeTime = entry.last_write_time(error).time_since_epoch().count();
        files.push_back(std::move(file));
    });
    return files;
}

int countLevelFiles() {
    int count = 0;
    savefolder::forEachSave([&count](const std::filesystem::directory_entry&) { ++count; });
    return count;
}

std::wstring levelPathOf(const std::wstring& name) {
    std::wstring found = levelsFolder() + name + savefolder::extension;
    std::error_code error;
    if (std::filesystem::is_regular_file(savefolder::nativePath(found), error))
        return found;
    savefolder::forEachSave([&](const std::filesystem::directory_entry& entry) {
        const std::wstring fileName = savefolder::fileNameOf(entry);
        if (fileName.size() == name.size() + 4 && fileName.compare(0, name.size(), name) == 0)
            found = levelsFolder() + fileName;
    });
    return found;
}

std::string newSaveName() {
    boost::uuids::random_generator generator;
    const boost::uuids::uuid id = generator();
    static const char digits[] = "0123456789ABCDEF";
    std::string name;
    for (const uint8_t byte : id) {
        name += digits[byte & 15];
        name += digits[byte >> 4];
    }
    return name;
}

uint64_t levelYear(uint64_t gameTimeMs) { return gameTimeMs / 1000 / 12000 + 1; }

std::string levelDateText(int64_t writeTime) {
    using FileClock = std::filesystem::file_time_type::clock;
    const FileClock::time_point fileTime{FileClock::duration(writeTime)};
    const auto systemTime = std::chrono::system_clock::now() + std::chrono::duration_cast<std::chrono::system_clock::duration>(fileTime - FileClock::now());
    const std::time_t seconds = std::chrono::system_clock::to_time_t(systemTime);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[30] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d   %H:%M", &local);
    return text;
}

} // namespace QNL
