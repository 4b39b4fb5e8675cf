// The player's settings file (the settings key's text file) as the settings store reads it:
// a few values queried, then one written over the file, which keeps every other line.
#include <plat/testing/config.h>
#include <plat/win/registry.h>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

const char* const keyPath = "Software\\Quenlith\\Brackenmoor";

// The key's file in a configuration folder of this process.
const fs::path& keyFile() {
    static const fs::path file = [] {
        static const fs::path root = fs::temp_directory_path() / ("brk-fuzz-settings-" + std::to_string(getpid()));
        fs::create_directories(root / "registry" / "HKCU" / "Software" / "Quenlith");
        plat::testing::setConfig("BRK_CONFIG_DIR", root.string());
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(root, ec);
        });
        return root / "registry" / "HKCU" / "Software" / "Quenlith" / "Brackenmoor.reg";
    }();
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16))
        return 0;
    const fs::path& file = keyFile();
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    std::error_code ec;
    fs::remove(file.string() + ".damaged", ec);
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, keyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                        &key, &disposition) != ERROR_SUCCESS)
        return 0;
    plat::win::registryKeyDamaged(key);
    char buffer[16384];
    for (const char* name : {"MouseInversion", "Lang", "ModList", "hotkey0", "", "bin"}) {
        DWORD type = REG_NONE;
        DWORD got = sizeof buffer;
        RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &got);
        DWORD small = 4;
        RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &small);
    }
    static const char text[] = "0.600000024";
    RegSetValueExA(key, "MouseSensitivity", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
    DWORD got = sizeof buffer;
    RegQueryValueExA(key, "MouseSensitivity", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &got);
    RegCloseKey(key);
    return 0;
}
