#include "plat/testing/Isolation.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace plat::testing {

namespace {
std::string folder;
std::string startFolder;
} // namespace

const std::string& workFolder() { return folder; }

void enterIsolatedFolder() {
    namespace fs = std::filesystem;
    startFolder = fs::current_path().string();
    std::string tmpl = (fs::temp_directory_path() / "brk-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("cannot make a temporary test folder");
    folder = tmpl;
    fs::create_directories(folder + "/config");
    fs::create_directories(folder + "/data");
    fs::create_directories(folder + "/ipc");
    setenv("BRK_TEST_FOLDER", folder.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
    setenv("BRK_IPC_DIR", (folder + "/ipc").c_str(), 1);
    setenv("BRK_IPC_NAMESPACE", ("t" + std::to_string(getpid())).c_str(), 1);
    setenv("BRK_WINDOW", "headless", 1);
    setenv("BRK_AUDIO", "silent", 1);
    setenv("BRK_CRASH", "off", 1);
    // Mesa's compiled shaders stay in the test folder, not in $HOME/.cache.
    setenv("MESA_SHADER_CACHE_DIR", (folder + "/mesa-shader-cache").c_str(), 1);
    fs::current_path(folder);
}

void leaveIsolatedFolder() {
    namespace fs = std::filesystem;
    std::error_code ignored;
    fs::current_path(startFolder, ignored);
    if (!folder.empty() && !getenv("BRK_KEEP_TEST_FOLDER"))
        fs::remove_all(folder, ignored);
}

std::string executableFolder() {
    return std::filesystem::canonical("/proc/self/exe").parent_path().string();
}

} // namespace plat::testing
