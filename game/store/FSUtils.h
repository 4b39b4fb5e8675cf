// File and folder operations relative to the working folder (content folders, item folders).
// The tests and single-file operations log a file-system error as a warning and answer false
// (or 0); the listings, and the tree operations built on them, let a folder-reading error
// (std::filesystem::filesystem_error) reach the caller.
//
// Threads: any; the temporary-name counter of removeEmptyDirectory is the main thread's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace QNL::FSUtils {

bool exists(const std::wstring& path);
bool isFile(const std::wstring& path);
bool isDirectory(const std::wstring& path);
// Seconds since 1970 of a regular file; 0 for anything else.
int64_t getLastWriteTime(const std::wstring& path);

// Writes the bytes as the whole file; an existing file is replaced only with `overwrite`.
bool writeFile(const std::wstring& path, const void* bytes, uint32_t size, bool overwrite);
bool removeFile(const std::wstring& path);
// Keeps the source's modification time.
bool copyFile(const std::wstring& from, const std::wstring& to, bool overwrite);
// One level; true only when this call made the folder.
bool createDirectory(const std::wstring& path);
// Renames the empty folder to a free "temp_N" beside it, then removes it.
bool removeEmptyDirectory(const std::wstring& path);
// False when a file could not be removed or was left out of the listing.
bool removeFiles(const std::wstring& folder, bool recursive);
bool removeDirectory(const std::wstring& folder);
// Makes `to` a mirror of `from`.
bool copyDirectory(const std::wstring& from, const std::wstring& to);
// Renames a file or folder; false (logged) when `to` exists or the rename fails.
bool rename(const std::wstring& from, const std::wstring& to);

// Relative paths ("/"-joined) of the sub-folders, breadth first when recursive. *whole (when
// given) tells whether every entry was listed: false after a listing error or a name with a
// backslash or not in UTF-8, which is left out.
std::vector<std::wstring> listDirectory(const std::wstring& root, bool recursive, bool* whole = nullptr);
// Relative paths of the regular files: the root's first, then each folder's in listing order.
std::vector<std::wstring> listFiles(const std::wstring& root, bool recursive, bool* whole = nullptr);

std::wstring joinPath(const std::wstring& first, const std::wstring& second);

} // namespace QNL::FSUtils
