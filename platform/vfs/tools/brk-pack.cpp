// brk-pack OUT.pak FOLDER: packs the files below FOLDER into a deflated ZIP whose entry names
// are relative to FOLDER, sorted, with fixed time stamps, so equal folders give equal packs.
#include "../PackWriter.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: brk-pack OUT.pak FOLDER\n";
        return 2;
    }
    const fs::path out = argv[1];
    const fs::path folder = argv[2];
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        std::cerr << "brk-pack: " << folder.string() << " is not a folder\n";
        return 1;
    }
    fs::path outFull = fs::weakly_canonical(out, error);

    std::vector<plat::vfs::PackSource> sources;
    for (auto it =
             fs::recursive_directory_iterator(folder, fs::directory_options::follow_directory_symlink, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_regular_file(error))
            continue;
        if (fs::weakly_canonical(it->path(), error) == outFull)
            continue; // the pack being written inside the folder
        sources.push_back({it->path().lexically_relative(folder).generic_string(), it->path().string(), {}});
    }
    if (error) {
        std::cerr << "brk-pack: " << folder.string() << ": " << error.message() << "\n";
        return 1;
    }
    std::sort(sources.begin(), sources.end(),
              [](const plat::vfs::PackSource& a, const plat::vfs::PackSource& b) { return a.name < b.name; });

    std::string failure = plat::vfs::writePack(out.string(), sources);
    if (!failure.empty()) {
        std::cerr << "brk-pack: " << failure << "\n";
        return 1;
    }
    return 0;
}
