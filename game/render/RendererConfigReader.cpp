#include "game/render/RendererConfigReader.h"

#include "game/render/AmbientOcclusionPass.h"

#include <pugixml.hpp>

#include <cstdint>
#include <sstream>
#include <string>

namespace QNL {

namespace {

// The text of a top-level element ("" when missing).
std::string elementText(const pugi::xml_document& document, const char* name) {
    return document.child(name).child_value();
}

template <class Number> Number numberOr(const std::string& text, Number fallback) {
    if (text.empty())
        return fallback;
    std::istringstream in(text);
    Number value{};
    in >> value;
    return in.fail() ? Number{} : value;
}

bool parse(const FileData& file, pugi::xml_document& document) {
    return document.load_buffer(file.data.get(), file.size).status == pugi::status_ok;
}

} // namespace

bool readAmbientOcclusionConfig(const FileData& file, AmbientOcclusionParams& p) {
    pugi::xml_document document;
    if (!parse(file, document))
        return false;
    p.radius = numberOr(elementText(document, "radius"), 1.3f);
    p.stepSize = numberOr(elementText(document, "stepSize"), int32_t(1));
    p.angleBias = numberOr(elementText(document, "angleBias"), 10.0f);
    p.strength = numberOr(elementText(document, "strength"), 3.0f);
    p.powerExponent = numberOr(elementText(document, "powerExponent"), 3.0f);
    p.blurRadius = numberOr(elementText(document, "blurRadius"), int32_t(16));
    p.blurSharpness = numberOr(elementText(document, "blurSharpness"), 3.0f);
    const std::string blend = elementText(document, "blend");
    std::istringstream words(blend);
    std::string first;
    words >> first;
    p.blend = blend.empty() || first == "true" ? 1 : 0;
    return true;
}

bool readShadowConfig(const FileData& file, float& lambda, float& scale) {
    pugi::xml_document document;
    if (!parse(file, document))
        return false;
    lambda = numberOr(elementText(document, "lambda"), 0.5f);
    scale = numberOr(elementText(document, "scale"), 0.1f);
    return true;
}

} // namespace QNL
