// The graphics options a player picks for a slow machine: the lowest of each, no ambient
// occlusion, bloom or grass. The scope sets them and applies the ones the frames read as the
// start-up applies them; at its end the earlier values are set and applied again.
#pragma once

#include <game/app/UserSettings.h>
#include <game/render/AmbientOcclusionPass.h>
#include <game/ui/WindowOptions.h>

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

inline const std::vector<std::pair<std::string, std::string>>& slowMachineGraphics() {
    static const std::vector<std::pair<std::string, std::string>> options = {
        {"SSAOType", "Off"},     {"BloomType", "Off"},  {"GrassType", "Off"}, {"WaterType", "Low"},
        {"LightingType", "Low"}, {"ShadowType", "Low"}, {"FXAAType", "Off"},  {"DofType", "Off"},
    };
    return options;
}

class SlowMachineGraphicsScope {
public:
    SlowMachineGraphicsScope() {
        for (const auto& [name, value] : slowMachineGraphics()) {
            earlier_.emplace_back(name, QNL::UserSettings::getValue(name, QNL::UserSettings::getDefaultValue(name)));
            QNL::UserSettings::setValue(name, value);
        }
        apply();
    }
    ~SlowMachineGraphicsScope() {
        for (const auto& [name, value] : earlier_)
            QNL::UserSettings::setValue(name, value);
        apply();
    }
    SlowMachineGraphicsScope(const SlowMachineGraphicsScope&) = delete;
    SlowMachineGraphicsScope& operator=(const SlowMachineGraphicsScope&) = delete;

private:
    // The bloom setting is read where the frames make their bloom effect.
    static void apply() {
        QNL::applySSAOType(QNL::UserSettings::getValue("SSAOType", std::string()));
        QNL::applyGrassType();
        QNL::applyLightingType();
        QNL::applyWaterType();
        QNL::applyFXAAType();
        QNL::applyDofType();
    }

    std::vector<std::pair<std::string, std::string>> earlier_;
};

} // namespace testsupport
