#include "game/app/UserSettings.h"

#include "game/config/GameConfig.h"

#include <engine/core/CheckedCast.h>
#include <engine/core/Log.h>

#include <boost/lexical_cast.hpp>

#include <cmath>
#include <cstdio>
#include <type_traits>
#include <vector>

namespace QNL {

namespace {

const char* const settingsKeyPath = "Software\\Quenlith\\Brackenmoor";
constexpr DWORD readLimit = 16384;

LSTATUS createKey(HKEY* key, DWORD* disposition) {
    return RegCreateKeyExA(HKEY_CURRENT_USER, settingsKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                           KEY_ALL_ACCESS, nullptr, key, disposition);
}

// Queries the value into buffer; returns the status and the data size.
LSTATUS queryValue(HKEY key, const std::string& name, std::vector<char>& buffer, DWORD& size) {
    DWORD type = REG_NONE;
    size = readLimit;
    return RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size);
}

void logIfDamaged(HKEY key) {
    if (plat::win::registryKeyDamaged(key)) {
        QLOG(2) << "settings file [" << plat::win::registryKeyFile(key)
                << "] is damaged, using default values";
    }
}

template <class T> T typedValue(const std::string& name, const T& defaultValue) {
    UserSettings settings;
    if (!settings.hasValue(name)) {
        return defaultValue;
    }
    const std::string text = settings.readValue(name);
    if (text.empty()) {
        return defaultValue;
    }
    if constexpr (std::is_same_v<T, std::string>) {
        return text;
    } else {
        // A damaged stored text must not stop every start of the game: it reads as the default.
        // So does a number that is not finite ("nan", "inf"): no volume or sensitivity is one.
        T value{};
        bool converted = convertsTo(text, value);
        if constexpr (std::is_floating_point_v<T>)
            converted = converted && std::isfinite(value);
        if (!converted) {
            QLOG(3) << "Error! CheckedCast to " << typeName<T>() << " data: [" << text << "], setting " << name
                    << " reads as its default";
            return defaultValue;
        }
        return value;
    }
}

template <class T> bool typedWrite(const std::string& name, const T& value) {
    UserSettings settings;
    return settings.writeValue(name, boost::lexical_cast<std::string>(value));
}

struct DefaultEntry {
    const char* name;
    const char* text;
};

const DefaultEntry builtInDefaults[] = {
    {"SSAOType", "Low"},
    {"WaterType", "High"},
    {"FXAAType", "Off"},
    {"DofType", "Off"},
    {"GrassType", "Low"},
    {"LightingType", "High"},
    {"ShadowType", "Low"},
    {"BloomType", "Low"},
    {"WorkersIconsMode", "icon_alpha"},
    {"TemperatureMode", "temp_c"},
    {"BuildingsIconsMode", "icon_alpha"},
    {"MouseSensitivity", "0.6"},
    {"MouseSensitivityChar", "0.6"},
    {"MouseSensitivityCharEnabled", "0"},
    {"FullscreenEnabled", "0"},
    {"VSyncEnabled", "0"},
    {"ReflectionsType", "0"},
    {"Sound", "1"},
    {"Music", "1"},
    {"LogSoundAssist", "1"},
    {"MouseInversion", "0"},
    {"MouseLeftHand", "0"},
    {"InputLagComp", "0"},
    {"GuiScale", "100%"},
};

const char* const resetNames[] = {
    "WorkersIconsMode",
    "BuildingsIconsMode",
    "TemperatureMode",
    "MouseSensitivity",
    "MouseSensitivityChar",
    "MouseSensitivityCharEnabled",
    "VSyncEnabled",
    "MouseInversion",
    "MouseLeftHand",
    "InputLagComp",
    "ShadowType",
    "SSAOType",
    "FullscreenEnabled",
    "ReflectionsType",
    "WaterType",
    "FXAAType",
    "DofType",
    "GrassType",
    "LightingType",
    "BloomType",
    "Sound",
    "Music",
    "LogSoundAssist",
    "GuiScale",
    "ColorCorrection",
};

} // namespace

HKEY openKey(const std::string& name) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    const LSTATUS status = createKey(&key, &disposition);
    if (disposition == REG_CREATED_NEW_KEY || disposition == REG_OPENED_EXISTING_KEY) {
        return status == ERROR_SUCCESS ? key : nullptr;
    }
    char pointer[32];
    std::snprintf(pointer, sizeof pointer, "%08lX",
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(key)));
    QLOG(2) << "openKey(" << name << ") = " << pointer << " FAILED!";
    return nullptr;
}

bool UserSettings::hasValue(const std::string& name) {
    HKEY key = openKey(name);
    if (!key) {
        return false;
    }
    std::vector<char> buffer(readLimit);
    DWORD size = 0;
    const LSTATUS status = queryValue(key, name, buffer, size);
    logIfDamaged(key);
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

std::string UserSettings::readValue(const std::string& name) {
    std::string result;
    HKEY key = openKey(name);
    if (!key) {
        return result;
    }
    std::vector<char> buffer(readLimit);
    DWORD size = 0;
    const LSTATUS status = queryValue(key, name, buffer, size);
    if (status == ERROR_SUCCESS && size != 0) {
        DWORD length = 0;
        while (length < size && buffer[length] != '\0') {
            ++length;
        }
        result.assign(buffer.data(), length);
    }
    RegCloseKey(key);
    return result;
}

bool UserSettings::writeValue(const std::string& name, const std::string& text) {
    // A text that no read can return would replace the stored value with one that reads as
    // absent: it is refused and the stored value stays.
    if (text.size() >= readLimit) {
        QLOG(2) << "writeValue(" << name << ") refused: " << text.size()
                << " bytes do not fit the read limit of " << readLimit << ", the stored value stays";
        return false;
    }
    HKEY key = nullptr;
    DWORD disposition = 0;
    const LSTATUS status = createKey(&key, &disposition);
    if (disposition == REG_CREATED_NEW_KEY || disposition == REG_OPENED_EXISTING_KEY) {
        RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
        RegCloseKey(key);
        return true;
    }
    char message[512] = {};
    if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       static_cast<DWORD>(status), 0, message, sizeof message, nullptr) == 0) {
        std::snprintf(message, sizeof message, "Error %ld", static_cast<long>(status));
    }
    MessageBoxA(nullptr, message, "ERROR", MB_ICONINFORMATION | MB_OK);
    QLOG(0) << "writeValue(" << settingsKeyPath << ", " << text << ") failed! error code = " << status;
    return false;
}

std::string UserSettings::getValue(const std::string& name, const std::string& defaultText) {
    return typedValue<std::string>(name, defaultText);
}

std::string UserSettings::getValue(const std::string& name, const char* defaultText) {
    return typedValue<std::string>(name, defaultText);
}

float UserSettings::getValue(const std::string& name, float defaultValue) {
    return typedValue<float>(name, defaultValue);
}

bool UserSettings::getValue(const std::string& name, bool defaultValue) {
    return typedValue<bool>(name, defaultValue);
}

int UserSettings::getValue(const std::string& name, int defaultValue) {
    return typedValue<int>(name, defaultValue);
}

uint32_t UserSettings::getValue(const std::string& name, uint32_t defaultValue) {
    return typedValue<uint32_t>(name, defaultValue);
}

float UserSettings::getFloat(const std::string& name, float defaultValue) {
    return typedValue<float>(name, defaultValue);
}

bool UserSettings::getBool(const std::string& name, bool defaultValue) {
    return typedValue<bool>(name, defaultValue);
}

bool UserSettings::setValue(const std::string& name, const std::string& text) {
    UserSettings settings;
    return settings.writeValue(name, text);
}

bool UserSettings::setValue(const std::string& name, const char* text) {
    return setValue(name, std::string(text));
}

bool UserSettings::setValue(const std::string& name, float value) {
    return typedWrite(name, value);
}

bool UserSettings::setValue(const std::string& name, bool value) {
    return setValue(name, std::string(value ? "1" : "0"));
}

bool UserSettings::setValue(const std::string& name, int value) {
    return typedWrite(name, value);
}

bool UserSettings::setValue(const std::string& name, uint32_t value) {
    return typedWrite(name, value);
}

std::string UserSettings::getDefaultValue(const std::string& name) {
    for (const DefaultEntry& entry : builtInDefaults) {
        if (name == entry.name) {
            return entry.text;
        }
    }
    return "4294967295";
}

void writeDefaultSettings() {
    UserSettings settings;
    for (const char* name : resetNames) {
        settings.writeValue(name, UserSettings::getDefaultValue(name));
    }
}

void UserSettings::resetToDefaults() {
    writeDefaultSettings();
    clearSavedResolution();
}

void UserSettings::clear() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, settingsKeyPath, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
        return;
    }
    const std::string file = plat::win::registryKeyFile(key);
    RegCloseKey(key);
    std::remove(file.c_str());
}

bool isTemperatureCelsius(const std::string& text) {
    return text == "temp_c";
}

int parseIconsMode(const std::string& text) {
    if (text == "icon_hide") {
        return 1;
    }
    if (text == "icon_alpha") {
        return 2;
    }
    return 0;
}

} // namespace QNL
