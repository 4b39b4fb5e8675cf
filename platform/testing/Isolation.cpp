#include "plat/testing/Isolation.h"

#include "plat/testing/DataGuard.h"
#include "plat/testing/copies.h"
#include "plat/testing/workfolder.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

extern char** environ;

namespace plat::testing {

namespace {
std::string folder;
std::string startFolder;
int testNumber = 0;
const char* const shaderCache = "mesa-shader-cache";

std::map<std::string, std::string> environment() {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const size_t equals = text.find('=');
        if (equals != std::string::npos)
            variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    return variables;
}

// Gives every test an empty working folder and its own IPC namespace, as a process of its
// own would have, and puts back the environment the test found. A test that changed the
// source tree's data fails.
class PerTestIsolation : public ::testing::EmptyTestEventListener {
public:
    PerTestIsolation() {
#ifdef BRK_SOURCE_DATA_DIR
        guard_ = std::make_unique<DataGuard>(BRK_SOURCE_DATA_DIR);
#endif
    }

    void OnTestStart(const ::testing::TestInfo&) override {
        saved_ = environment();
        ++testNumber;
        if (testNumber > 1)
            emptyWorkFolder();
        setenv("BRK_IPC_NAMESPACE", ("t" + std::to_string(getpid()) + "n" + std::to_string(testNumber)).c_str(), 1);
    }

    void OnTestEnd(const ::testing::TestInfo&) override {
        if (guard_)
            for (const std::string& change : guard_->changes())
                ADD_FAILURE() << "The source tree's data changed during the test (" << change << " under "
                              << guard_->root() << ")";
        for (const auto& [name, value] : environment())
            if (!saved_.count(name))
                unsetenv(name.c_str());
        for (const auto& [name, value] : saved_)
            setenv(name.c_str(), value.c_str(), 1);
    }

private:
    std::map<std::string, std::string> saved_;
    std::unique_ptr<DataGuard> guard_;
};
} // namespace

// It stays the same folder: the virtual file system keeps the root it first saw.
void emptyWorkFolder() {
    namespace fs = std::filesystem;
    std::error_code ignored;
    fs::current_path(folder, ignored);
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ignored))
        if (entry.path().filename() != shaderCache)
            fs::remove_all(entry.path(), ignored);
    for (const char* sub : {"/config", "/data", "/ipc"})
        fs::create_directories(folder + sub);
    removeCopies();
}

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
    // Fixtures write the files they load: a notice would reload them on another thread.
    setenv("BRK_VFS_NOTICES", "off", 1);
    // Mesa's compiled shaders stay out of $HOME/.cache: in the cache the test programs of a
    // build folder share (BRK_SHADER_CACHE), else in the test folder.
    const char* shared = getenv("BRK_SHADER_CACHE");
    const std::string cache = shared && *shared ? std::string(shared) : folder + "/" + shaderCache;
    setenv("MESA_SHADER_CACHE_DIR", cache.c_str(), 1);
    fs::current_path(folder);
}

void isolateEachTest() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new PerTestIsolation);
}

void leaveIsolatedFolder() {
    namespace fs = std::filesystem;
    std::error_code ignored;
    fs::current_path(startFolder, ignored);
    if (!folder.empty() && !getenv("BRK_KEEP_TEST_FOLDER")) {
        fs::remove_all(folder, ignored);
        removeCopies();
    }
}

std::string executableFolder() {
    return std::filesystem::canonical("/proc/self/exe").parent_path().string();
}

} // namespace plat::testing
