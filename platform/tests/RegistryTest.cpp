// The registry under the current user: round trips, names, two writing processes, failures
// and damaged key files.
#include <plat/testing/config.h>
#include <plat/testing/faults.h>
#include <plat/win.h>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const settingsKey = "Software\\Quenlith\\Brackenmoor";

std::string configDir() {
    return std::string(std::getenv("XDG_CONFIG_HOME")) + "/brackenmoor";
}
std::string keyFile() {
    return configDir() + "/registry/HKCU/Software/Quenlith/Brackenmoor.reg";
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

HKEY openSettings(DWORD* disposition = nullptr) {
    HKEY key = nullptr;
    DWORD how = 0;
    LSTATUS status = RegCreateKeyExA(HKEY_CURRENT_USER, settingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                     KEY_ALL_ACCESS, nullptr, &key, &how);
    EXPECT_EQ(status, ERROR_SUCCESS);
    if (disposition)
        *disposition = how;
    return key;
}

LSTATUS writeText(HKEY key, const char* name, const std::string& text) {
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1));
}

// Reads as the settings store does: a 16,384-byte buffer.
LSTATUS readText(HKEY key, const char* name, std::string& text, DWORD* size = nullptr) {
    std::vector<BYTE> buffer(16384);
    DWORD type = 0, got = static_cast<DWORD>(buffer.size());
    LSTATUS status = RegQueryValueExA(key, name, nullptr, &type, buffer.data(), &got);
    if (size)
        *size = got;
    if (status == ERROR_SUCCESS) {
        EXPECT_EQ(type, REG_SZ);
        text.assign(reinterpret_cast<const char*>(buffer.data()), got ? got - 1 : 0);
    }
    return status;
}

class Registry : public ::testing::Test {
protected:
    void TearDown() override {
        plat::testing::clearFaults();
        std::error_code ignored;
        fs::remove_all(configDir(), ignored);
    }
};

TEST_F(Registry, ValuesRoundTripThroughTheFile) {
    struct Case {
        const char* name;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"empty", ""},
        {"longest", std::string(16383, 'x')},
        {"newline", "one\ntwo\r\n"},
        {"quote", "say \"hi\" \\ done"},
        {"high bytes", "\x80\xff caf\xC3\xA9"},
        {"control bytes", std::string("a\x01\tb\x7f", 5)},
        {"hex look-alike", "\\x41"},
    };
    HKEY writer = openSettings();
    for (const Case& c : cases)
        EXPECT_EQ(writeText(writer, c.name, c.text), ERROR_SUCCESS) << c.name;
    RegCloseKey(writer);

    HKEY reader = openSettings();
    for (const Case& c : cases) {
        std::string text;
        DWORD size = 0;
        EXPECT_EQ(readText(reader, c.name, text, &size), ERROR_SUCCESS) << c.name;
        EXPECT_EQ(text, c.text) << c.name;
        EXPECT_EQ(size, c.text.size() + 1) << c.name;
    }
    // The file is text: the header, then one line per value.
    std::string file = slurp(keyFile());
    EXPECT_EQ(file.rfind("brackenmoor-registry 1\n", 0), 0u);
    EXPECT_NE(file.find("\"quote\"=sz:say \\\"hi\\\" \\\\ done\n"), std::string::npos);
    RegCloseKey(reader);
}

TEST_F(Registry, DataOneByteOverTheBufferAsksForMore) {
    HKEY key = openSettings();
    ASSERT_EQ(writeText(key, "tooLong", std::string(16384, 'y')), ERROR_SUCCESS);
    std::string text;
    DWORD size = 0;
    EXPECT_EQ(readText(key, "tooLong", text, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 16385u);
    DWORD needed = 0;
    EXPECT_EQ(RegQueryValueExA(key, "tooLong", nullptr, nullptr, nullptr, &needed), ERROR_SUCCESS);
    EXPECT_EQ(needed, 16385u);
    EXPECT_EQ(readText(key, "absent", text), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

TEST_F(Registry, CreateReportsNewThenExistingKey) {
    DWORD disposition = 0;
    HKEY first = openSettings(&disposition);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    RegCloseKey(first);
    HKEY second = openSettings(&disposition);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    // Key paths ignore case as well.
    HKEY other = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\quenlith\\BRACKENMOOR", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &other, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    EXPECT_EQ(plat::win::registryKeyFile(other), keyFile());
    RegCloseKey(other);
    RegCloseKey(second);
    EXPECT_EQ(RegCloseKey(second), ERROR_INVALID_HANDLE);
}

TEST_F(Registry, NamesIgnoreCaseAndKeepTheirFirstCase) {
    HKEY key = openSettings();
    ASSERT_EQ(writeText(key, "WinLeft", "1"), ERROR_SUCCESS);
    ASSERT_EQ(writeText(key, "Music", "0.5"), ERROR_SUCCESS);
    ASSERT_EQ(writeText(key, "WINLEFT", "-1500"), ERROR_SUCCESS);
    std::string text;
    ASSERT_EQ(readText(key, "winleft", text), ERROR_SUCCESS);
    EXPECT_EQ(text, "-1500");
    std::string file = slurp(keyFile());
    EXPECT_EQ(file, "brackenmoor-registry 1\n\"WinLeft\"=sz:-1500\n\"Music\"=sz:0.5\n");
    RegCloseKey(key);
}

TEST_F(Registry, TwoProcessesWritingTogetherLoseNoValue) {
    const int perProcess = 1000;
    // 2,000 rewrites: on a disk file system every rename-over flushes, so use memory when
    // there is some (the children inherit the setting).
    std::string memoryFolder = "/dev/shm/brk-registry-" + std::to_string(getpid());
    std::error_code error;
    if (fs::create_directories(memoryFolder, error))
        plat::testing::setConfig("BRK_CONFIG_DIR", memoryFolder);
    struct Cleanup {
        std::string folder;
        ~Cleanup() {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
            plat::testing::resetConfig();
        }
    } cleanup{memoryFolder};
    HKEY key = openSettings();
    RegCloseKey(key);
    std::vector<pid_t> children;
    for (int child = 0; child < 2; ++child) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            HKEY own = nullptr;
            int failures = 0;
            failures += RegCreateKeyExA(HKEY_CURRENT_USER, settingsKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                        nullptr, &own, nullptr) != ERROR_SUCCESS;
            for (int i = 0; i < perProcess; ++i) {
                std::string name = "p" + std::to_string(child) + "_" + std::to_string(i);
                failures += writeText(own, name.c_str(), std::to_string(i)) != ERROR_SUCCESS;
            }
            _exit(failures ? 1 : 0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    key = openSettings();
    int found = 0;
    for (int child = 0; child < 2; ++child) {
        for (int i = 0; i < perProcess; ++i) {
            std::string name = "p" + std::to_string(child) + "_" + std::to_string(i), text;
            found += readText(key, name.c_str(), text) == ERROR_SUCCESS && text == std::to_string(i);
        }
    }
    EXPECT_EQ(found, 2 * perProcess);
    RegCloseKey(key);
}

TEST_F(Registry, InjectedCreateFailureGivesItsCodeAndText) {
    plat::testing::failNext("RegCreateKeyExA", ERROR_ACCESS_DENIED);
    HKEY key = nullptr;
    DWORD disposition = 0;
    LSTATUS status = RegCreateKeyExA(HKEY_CURRENT_USER, settingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                     KEY_ALL_ACCESS, nullptr, &key, &disposition);
    EXPECT_EQ(status, LSTATUS(ERROR_ACCESS_DENIED));
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(disposition, 0u); // neither created nor opened
    char text[256];
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                  static_cast<DWORD>(status), 0, text, sizeof text, nullptr);
    EXPECT_STREQ(text, "Access is denied.\r\n");
    EXPECT_EQ(length, 19u);
    EXPECT_FALSE(fs::exists(keyFile()));
    // Used up: the next create works.
    key = openSettings();
    EXPECT_NE(key, nullptr);
    RegCloseKey(key);
}

TEST_F(Registry, FolderThatIsAFileGivesPathNotFound) {
    fs::create_directories(configDir() + "/registry/HKCU");
    std::ofstream(configDir() + "/registry/HKCU/Software") << "not a folder";
    HKEY key = nullptr;
    DWORD disposition = 0;
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, settingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              &disposition),
              LSTATUS(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(disposition, 0u);
    char* allocated = nullptr;
    ASSERT_GT(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
                             ERROR_PATH_NOT_FOUND, 0, reinterpret_cast<LPSTR>(&allocated), 0, nullptr),
              0u);
    EXPECT_STREQ(allocated, "The system cannot find the path specified.\r\n");
    LocalFree(allocated);
    char unknown[64];
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 4242, 0, unknown, sizeof unknown, nullptr);
    EXPECT_STREQ(unknown, "Unknown error 4242\r\n");
}

TEST_F(Registry, DamagedFileGivesDefaultsAndStaysUntilAWrite) {
    HKEY key = openSettings();
    RegCloseKey(key);
    const std::string damaged = "brackenmoor-registry 1\n\"Music\"=sz:0.5\ngarbage line\n";
    std::ofstream(keyFile(), std::ios::binary) << damaged;

    DWORD disposition = 0;
    key = openSettings(&disposition);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    EXPECT_TRUE(plat::win::registryKeyDamaged(key));
    std::string text;
    EXPECT_EQ(readText(key, "Music", text), LSTATUS(ERROR_BADDB));
    EXPECT_EQ(readText(key, "Sound", text), LSTATUS(ERROR_BADDB));
    EXPECT_EQ(slurp(keyFile()), damaged); // reads never rewrite it

    ASSERT_EQ(writeText(key, "Sound", "1"), ERROR_SUCCESS);
    EXPECT_FALSE(plat::win::registryKeyDamaged(key));
    EXPECT_EQ(readText(key, "Sound", text), ERROR_SUCCESS);
    EXPECT_EQ(text, "1");
    EXPECT_EQ(readText(key, "Music", text), LSTATUS(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(slurp(keyFile() + ".damaged"), damaged);
    RegCloseKey(key);

    // A cut or empty file is damaged as well.
    for (const std::string& content :
         {std::string(), std::string("brackenmoor-registry 1\n\"Sound\"=sz:1")}) {
        std::ofstream(keyFile(), std::ios::binary | std::ios::trunc) << content;
        key = openSettings();
        EXPECT_EQ(readText(key, "Sound", text), LSTATUS(ERROR_BADDB));
        RegCloseKey(key);
    }
}

TEST_F(Registry, FaultPointsCountAndSkip) {
    HKEY key = openSettings();
    ASSERT_EQ(writeText(key, "v", "1"), ERROR_SUCCESS);
    std::string text;
    plat::testing::failNext("RegQueryValueExA", ERROR_ACCESS_DENIED, 2, 1);
    EXPECT_EQ(readText(key, "v", text), ERROR_SUCCESS);
    EXPECT_EQ(readText(key, "v", text), LSTATUS(ERROR_ACCESS_DENIED));
    EXPECT_EQ(readText(key, "v", text), LSTATUS(ERROR_ACCESS_DENIED));
    EXPECT_EQ(readText(key, "v", text), ERROR_SUCCESS);
    plat::testing::failNext("RegQueryValueExA", ERROR_ACCESS_DENIED, 5);
    plat::testing::clearFaults();
    EXPECT_EQ(readText(key, "v", text), ERROR_SUCCESS);
    RegCloseKey(key);
}

} // namespace
