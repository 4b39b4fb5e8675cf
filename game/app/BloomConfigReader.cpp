#include "game/app/BloomConfigReader.h"

#include <engine/core/StringUtils.h>

#include <pugixml.hpp>

#include <sstream>
#include <string>

namespace QNL {

namespace {

float readValue(const pugi::xml_document& document, const char* name, float defaultValue) {
    return textToFloat(utf8ToWide(std::string(document.child(name).child_value())), defaultValue);
}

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

bool readBloomConfig(const FileData& file, PostEffectBloom::Params& params) {
    pugi::xml_document document;
    if (document.load_buffer(file.data.get(), file.size).status != pugi::status_ok)
        return false;
    params.lowThreshold = readValue(document, "lowThresold", 0.5f);
    params.highThreshold = readValue(document, "highThresold", 1.0f);
    params.weightLarge = readValue(document, "wieghtLarge", 0.5f);
    params.weightMedium = readValue(document, "wieghtMedium", 0.5f);
    params.weightSmall = readValue(document, "wieghtSmall", 0.5f);
    return true;
}

} // namespace QNL
