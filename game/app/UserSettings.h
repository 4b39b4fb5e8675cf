// The player's settings: text values under the current user's key
// "Software\Quenlith\Brackenmoor". Nothing is cached; every call opens and closes the key.
//
//   UserSettings settings;
//   float volume = settings.getFloat("Sound", 1.0f);
//   UserSettings::setValue("GuiScale", "125%");
#pragma once

#include <plat/win.h>

#include <cstdint>
#include <string>

namespace QNL {

class UserSettings {
public:
    // Text of a named value; empty when the key cannot be opened or the value is absent,
    // empty or longer than the read limit.
    virtual std::string readValue(const std::string& name);
    // Stores the text; false (after a message box) when the key cannot be opened, and false
    // (after a log line) for a text too long to be read back.
    virtual bool writeValue(const std::string& name, const std::string& text);
    // True when the value exists and fits the read limit.
    virtual bool hasValue(const std::string& name);

    // The stored value converted to the default's form; the default when absent or empty.
    static std::string getValue(const std::string& name, const std::string& defaultText);
    static std::string getValue(const std::string& name, const char* defaultText);
    static float getValue(const std::string& name, float defaultValue);
    static bool getValue(const std::string& name, bool defaultValue);
    static int getValue(const std::string& name, int defaultValue);
    static uint32_t getValue(const std::string& name, uint32_t defaultValue);
    static float getFloat(const std::string& name, float defaultValue);
    static bool getBool(const std::string& name, bool defaultValue);

    static bool setValue(const std::string& name, const std::string& text);
    static bool setValue(const std::string& name, const char* text);
    static bool setValue(const std::string& name, float value);
    static bool setValue(const std::string& name, bool value);
    static bool setValue(const std::string& name, int value);
    static bool setValue(const std::string& name, uint32_t value);

    // The built-in default text of a setting ("4294967295" for names without one).
    static std::string getDefaultValue(const std::string& name);
    // Writes the built-in defaults and clears the saved display mode.
    static void resetToDefaults();

    // Removes every stored value (tests start from an empty store).
    static void clear();
};

// Stores the built-in default of each of the 25 option settings, whatever is stored already.
void writeDefaultSettings();

// The settings key opened or created, or null after a log line.
HKEY openKey(const std::string& name);

// True exactly for "temp_c".
bool isTemperatureCelsius(const std::string& text);
// "icon_show" 0, "icon_hide" 1, "icon_alpha" 2, anything else 0.
int parseIconsMode(const std::string& text);

} // namespace QNL
