#include "engine/render/RenderOptions.h"

#include <map>
#include <mutex>

namespace QNL {

namespace {

std::map<std::string, std::string> options;
std::mutex optionsMutex;

std::locale makeUserLocale() {
    try {
        return std::locale("");
    } catch (const std::runtime_error&) {
        return std::locale::classic();
    }
}

const std::locale theUserLocale = makeUserLocale();

} // namespace

void setShaderOption(const std::string& name, const std::string& value) {
    std::lock_guard<std::mutex> lock(optionsMutex);
    options[name];
    options[name] = value;
}

const std::string& getShaderOption(const std::string& name) {
    static const std::string unset = "default";
    std::lock_guard<std::mutex> lock(optionsMutex);
    auto it = options.find(name);
    return it == options.end() ? unset : it->second;
}

const std::locale& userLocale() {
    return theUserLocale;
}

std::string narrowString(const std::wstring& text) {
    const auto& facet = std::use_facet<std::ctype<wchar_t>>(theUserLocale);
    std::string narrow(text.size(), '\0');
    facet.narrow(text.data(), text.data() + text.size(), '?', &narrow[0]);
    return narrow;
}

} // namespace QNL
