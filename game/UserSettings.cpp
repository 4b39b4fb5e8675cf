#include "UserSettings.h"

#include <map>
#include <mutex>

namespace QNL {

namespace {
std::mutex settingsMutex;
std::map<std::string, std::string>& values() {
    static std::map<std::string, std::string> map;
    return map;
}
} // namespace

std::string UserSettings::getValue(const std::string& name, const std::string& defaultText) {
    std::lock_guard<std::mutex> lock(settingsMutex);
    auto it = values().find(name);
    return it == values().end() || it->second.empty() ? defaultText : it->second;
}

void UserSettings::setValue(const std::string& name, const std::string& text) {
    std::lock_guard<std::mutex> lock(settingsMutex);
    values()[name] = text;
}

void UserSettings::clear() {
    std::lock_guard<std::mutex> lock(settingsMutex);
    values().clear();
}

} // namespace QNL
