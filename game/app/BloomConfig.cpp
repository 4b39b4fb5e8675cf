#include "game/app/BloomConfig.h"

#include <engine/core/FS.h>
#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>
#include <engine/post/PostEffectBloom.h>

#include <pugixml.hpp>

#include <sstream>
#include <string>

namespace QNL {

PostEffectBloom* g_postEffectBloom = nullptr;

namespace {

// The values of the last file read: low, high, small, medium, large.
PostEffectBloom::Params lastLoaded;

float readValue(const pugi::xml_document& document, const char* name, float defaultValue) {
    return textToFloat(utf8ToWide(std::string(document.child(name).child_value())), defaultValue);
}

bool same(float a, float b) { return a == b; }

} // namespace

float textToFloat(const std::wstring& text, float defaultValue) {
    if (text.empty())
        return defaultValue;
    std::wistringstream in(text);
    float value = 0.0f;
    if (!(in >> value))
        return defaultValue;
    return value;
}

void loadBloomConfig(std::wstring path) {
    const FileData file = FS::readFile(path);
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(file.data.get(), file.size);
    if (parsed.status != pugi::status_ok) {
        QLOG(3) << "parsing config [bloom.cfg] FAILED!";
        stopProgram();
    }
    lastLoaded.lowThreshold = readValue(document, "lowThresold", 0.5f);
    lastLoaded.highThreshold = readValue(document, "highThresold", 1.0f);
    lastLoaded.weightLarge = readValue(document, "wieghtLarge", 0.5f);
    lastLoaded.weightMedium = readValue(document, "wieghtMedium", 0.5f);
    lastLoaded.weightSmall = readValue(document, "wieghtSmall", 0.5f);

    PostEffectBloom::Params& current = g_postEffectBloom->params;
    const bool unchanged = same(lastLoaded.lowThreshold, current.lowThreshold) &&
                           same(lastLoaded.highThreshold, current.highThreshold) &&
                           same(lastLoaded.weightLarge, current.weightLarge) &&
                           same(lastLoaded.weightMedium, current.weightMedium) &&
                           same(lastLoaded.weightSmall, current.weightSmall);
    if (unchanged)
        return;
    current = lastLoaded;
    g_postEffectBloom->createShaders();
}

} // namespace QNL
