// Folder listing and file tests on the real file system (mods, scenarios, maps).
#pragma once

#include <string>
#include <vector>

namespace QNL::FSUtils {

// The names of the entries under a folder (sub-folders only unless `withFiles`); empty when
// the folder does not exist.
std::vector<std::wstring> listDirectory(const std::wstring& folder, bool recursive, bool withFiles = false);
bool isFile(const std::wstring& path);

} // namespace QNL::FSUtils
