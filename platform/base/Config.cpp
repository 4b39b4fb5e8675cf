#include "base/Config.h"

#include "plat/testing/config.h"

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>

namespace plat::base::config {

namespace {

std::mutex configLock;
std::atomic<unsigned long long> changes{0};
std::map<std::string, std::string>& overrides() {
    static auto* table = new std::map<std::string, std::string>;
    return *table;
}
std::map<std::string, std::string>& cache() {
    static auto* table = new std::map<std::string, std::string>;
    return *table;
}

std::string envOr(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::string(value) : fallback;
}

std::string defaultValue(const std::string& name) {
    if (name == "BRK_WINDOW")
        return "auto";
    if (name == "BRK_DESKTOP")
        return "1920x1080";
    if (name == "BRK_MSGBOX")
        return "journal";
    if (name == "BRK_PLATFORM_VERBOSE")
        return "0";
    if (name == "BRK_CONFIG_DIR") {
        std::string base = envOr("XDG_CONFIG_HOME", envOr("HOME", ".") + "/.config");
        return base + "/brackenmoor";
    }
    return {};
}

} // namespace

std::string get(const char* name) {
    std::lock_guard<std::mutex> lock(configLock);
    auto over = overrides().find(name);
    if (over != overrides().end())
        return over->second;
    auto cached = cache().find(name);
    if (cached != cache().end())
        return cached->second;
    std::string value = envOr(name, defaultValue(name));
    cache().emplace(name, value);
    return value;
}

long long getNumber(const char* name, long long fallback) {
    std::string text = get(name);
    if (text.empty())
        return fallback;
    char* end = nullptr;
    long long value = std::strtoll(text.c_str(), &end, 10);
    return (*end || value < 0) ? fallback : value;
}

unsigned long long generation() {
    return changes.load(std::memory_order_acquire);
}

} // namespace plat::base::config

namespace plat::testing {

void setConfig(const std::string& name, const std::string& value) {
    std::lock_guard<std::mutex> lock(plat::base::config::configLock);
    plat::base::config::overrides()[name] = value;
    plat::base::config::changes.fetch_add(1, std::memory_order_acq_rel);
}

void resetConfig() {
    std::lock_guard<std::mutex> lock(plat::base::config::configLock);
    plat::base::config::overrides().clear();
    plat::base::config::cache().clear();
    plat::base::config::changes.fetch_add(1, std::memory_order_acq_rel);
}

} // namespace plat::testing
