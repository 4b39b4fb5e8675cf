// A benchmark's working folder: a new folder of its own under the temporary folder, made the
// working folder, and removed with all it holds when the process ends, so a benchmark runs
// from any folder and leaves nothing behind.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

namespace benchfolder {

// The folder entered, removed at exit.
inline std::filesystem::path& entered() {
    static std::filesystem::path folder;
    return folder;
}

inline void removeEntered() {
    std::filesystem::path& folder = entered();
    if (folder.empty())
        return;
    std::error_code ignored;
    std::filesystem::current_path(std::filesystem::temp_directory_path(ignored), ignored);
    std::filesystem::remove_all(folder, ignored);
    folder.clear();
}

// Makes "<name>.XXXXXX" under the temporary folder and works there; a second call keeps the
// first folder. The path, or an empty one when the folder could not be made.
inline std::filesystem::path enter(const std::string& name) {
    std::filesystem::path& folder = entered();
    if (!folder.empty())
        return folder;
    std::error_code error;
    const std::string pattern = (std::filesystem::temp_directory_path(error) / (name + ".XXXXXX")).string();
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    if (error || !mkdtemp(path.data()))
        return {};
    folder = path.data();
    std::filesystem::current_path(folder, error);
    if (error) {
        std::filesystem::remove_all(folder, error);
        folder.clear();
        return {};
    }
    std::atexit(removeEntered);
    return folder;
}

} // namespace benchfolder
