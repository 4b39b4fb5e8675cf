// The save folder "save//" as the save and load window sees it: which files are saves, their
// names, paths and times, and the names of new saves. A save keeps the case of
// its file name: the paths are made from the names as the folder lists them, so that on a
// file system that tells case apart "MyCity.lvl" is the file that loads and the only one a
// delete (GameMap::deleteLevel) removes. Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace QNL {

struct LevelFile {
    // The file name without its extension, in the case the folder lists it.
    std::wstring name;
    // The path of the file, "save//" and its file name.
    std::wstring path;
    // The last write time in ticks of the file system's clock (finer than seconds, so that of
    // two saves of one second the later one sorts later).
    int64_t writeTime = 0;
};

// "save//".
std::wstring levelsFolder();
// True when the name ends exactly in ".lvl".
bool hasLevelExtension(const std::wstring& fileName);
// True when the lower-cased name ends in ".lvl" (so "City.LVL" is a save, "a.lvl.bak" is not).
bool isLevelFileName(const std::wstring& fileName);
// The regular save files of the folder in the order it lists them; none without the folder.
std::vector<LevelFile> listLevelFiles();
// The number of save files (0 without the folder).
int countLevelFiles();
// The path of the save listed under the name: the file named exactly name + an extension
// that reads ".lvl" in any case, "save//" + name + ".lvl" when there is none.
std::wstring levelPathOf(const std::wstring& name);
// A new save name: 32 hexadecimal digits 0-9 and A-F of a random version 4 UUID.
std::string newSaveName();
// The year a game time in milliseconds falls in, counted from 1.
uint64_t levelYear(uint64_t gameTimeMs);
// The local time of a write time (file clock ticks) as "%Y-%m-%d   %H:%M".
std::string levelDateText(int64_t writeTime);

} // namespace QNL
