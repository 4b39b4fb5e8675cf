// Path forms inside Trove: the normalised relative path and its case-folded lookup key.
#pragma once

#include <string>

namespace plat::vfs {

// "\" becomes "/", runs of "/" collapse, "." components and leading or trailing "/" go:
// "\\Textures//./Grass.DDS" -> "Textures/Grass.DDS". An empty result names the root.
// A path with a ".." component is refused, with a line on stderr: the result is empty, so
// it names no file and nothing outside the root.
std::wstring normalisePath(const std::wstring& path);

// The lookup key of a name or normalised path: letters folded to lower case without
// regard to the process locale (ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic).
std::wstring foldCase(const std::wstring& text);

// "a/b/c" -> "a/b" and "c"; a path without "/" has an empty parent.
void splitParent(const std::wstring& path, std::wstring& parent, std::wstring& name);

// Whether key lies below folder (both folded, normalised); rest gets the part below it.
bool isBelow(const std::wstring& key, const std::wstring& folder, std::wstring& rest);

} // namespace plat::vfs
