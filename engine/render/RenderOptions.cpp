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

void setRenderOption(const std::string& name, const std::string& value) {
    std::lock_guard<std::mutex> lock(optionsMutex);
    options[name] = value;
}

std::string getRenderOption(const std::string& name) {
    std::lock_guard<std::mutex> lock(optionsMutex);
    auto it = options.find(name);
    return it == options.end() ? std::string("default") : it->second;
}

const std::locale& userLocale() {
    return theUserLocale;
}

std::string narrowWithUserLocale(const std::wstring& text) {
    const auto& facet = std::use_facet<std::ctype<wchar_t>>(theUserLocale);
    std::string narrow(text.size(), '\0');
    facet.narrow(text.data(), text.data() + text.size(), '?', &narrow[0]);
    return narrow;
}

} // namespace QNL
