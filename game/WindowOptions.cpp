#include "WindowOptions.h"

#include "HotkeyTable.h"
#include "RenderTargets.h"
#include "WorkshopItem.h"

#include <engine/CheckedCast.h>
#include <engine/GUIManager.h>
#include <engine/Guarded.h>
#include <plat/text.h>

#include <cstdlib>

namespace QNL {

int grassQuality = 1;
int waterQuality = 0;
int fxaaQuality = 0;
int dofMode = 0;
bool omniLightsEnabled = true;
bool inputLagCompensation = false;

namespace {

std::string qualityText(const char* name) {
    return UserSettings::getValue(name, UserSettings::getDefaultValue(name));
}

struct TextValue {
    const char* text;
    int value;
};

// Writes the value of the first matching text; any other text keeps the value.
template <size_t N> void applyMapped(const char* name, const TextValue (&map)[N], int& target) {
    const std::string text = qualityText(name);
    for (const TextValue& entry : map) {
        if (text == entry.text) {
            target = entry.value;
            return;
        }
    }
}

} // namespace

void applyBloomType() {
    const std::string text = qualityText("BloomType");
    if (text == "Off") {
        loadBloomConfig(L"cfg/bloomOff.cfg");
    } else if (text == "Low") {
        loadBloomConfig(L"cfg/bloomLow.cfg");
    } else if (text == "strong") {
        loadBloomConfig(L"cfg/bloomStrong.cfg");
    } else {
        loadBloomConfig(L"cfg/bloomMedium.cfg");
    }
}

void applyGrassType() {
    static const TextValue map[] = {{"Off", 0}, {"Low", 1}, {"medium_param", 2}, {"High", 3}};
    applyMapped("GrassType", map, grassQuality);
}

void applyLightingType() {
    omniLightsEnabled = qualityText("LightingType") == "High";
}

void applyInputLagComp() {
    inputLagCompensation = UserSettings::getBool("InputLagComp", false);
}

void applyWaterType() {
    static const TextValue map[] = {{"Low", 0}, {"medium_param", 1}, {"High", 2}};
    applyMapped("WaterType", map, waterQuality);
}

void applyFXAAType() {
    static const TextValue map[] = {{"Off", 0}, {"Low", 1}, {"medium_param", 3}, {"High", 5}};
    applyMapped("FXAAType", map, fxaaQuality);
}

void applyDofType() {
    static const TextValue map[] = {{"Off", 0}, {"far_param", 1}, {"near_far_param", 2}};
    applyMapped("DofType", map, dofMode);
}

void applyGuiScaleParams() {
    guardedStep(QNL_HERE, "applyGuiScaleParams", [] {
        const std::string text = UserSettings::getValue("GuiScale", std::string("100%"));
        const float scale = static_cast<float>(std::strtod(text.c_str(), nullptr) * 0.01f);
        if (scale > 0.0f) {
            GUI::Manager::getInstance()->setScale(scale);
        }
    });
}

void applyHotkeys(bool useDefaults) {
    guardedStep(QNL_HERE, "applyHotkeys", [&] {
        HotkeyTable* table = HotkeyTable::getInstance();
        table->unbindKeyCallbacks();
        for (size_t i = 0; i < table->current.size(); ++i) {
            const Hotkey& byDefault = table->defaults[i];
            const std::string index = std::to_string(i);
            int32_t key = byDefault.key;
            bool shift = byDefault.shift;
            bool control = byDefault.control;
            bool alt = byDefault.alt;
            if (!useDefaults) {
                UserSettings settings;
                const std::string name = "hotkey" + index;
                if (settings.hasValue(name)) {
                    const std::string text = settings.readValue(name);
                    if (!text.empty()) {
                        key = static_cast<int32_t>(CheckedCast<uint32_t>(text));
                    }
                }
                shift = UserSettings::getBool("hotkey_s" + index, byDefault.shift);
                control = UserSettings::getBool("hotkey_c" + index, byDefault.control);
                alt = UserSettings::getBool("hotkey_a" + index, byDefault.alt);
            }
            // A key outside the keyboard's 256 codes keeps the default key.
            if (key < 0 || key > 255) {
                key = byDefault.key;
            }
            table->current[i].setKey(key, shift, alt, control);
        }
        table->bindKeyCallbacks();
    });
}

void applyLut(const std::string& value) {
    guardedStep(QNL_HERE, "applyLut", [&] {
        std::string file = "cfg/LUT/Default.cube";
        if (value == "4294967294") {
            file = "cfg/LUT/Off.cube";
        } else if (value == "4294967293") {
            file = "cfg/LUT/Contrast.cube";
        } else if (value != "4294967295") {
            file = WorkshopItem(value, "", 4).getLutPath();
        }
        loadLUT(plat::base::utf8ToWide(file));
    });
}

} // namespace QNL
