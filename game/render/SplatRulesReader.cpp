#include "game/render/SplatRulesReader.h"

#include "game/render/LandscapeLayerTextures.h"

#include <engine/core/Log.h>

#include <pugixml.hpp>

namespace QNL {

std::vector<SplatRule> readSplatRules(const char* text, size_t length) {
    std::vector<SplatRule> rules;
    pugi::xml_document document;
    if (length == 0 || !document.load_buffer(text, length))
        return rules;
    for (pugi::xml_node layer = document.child("layer"); layer; layer = layer.next_sibling("layer")) {
        SplatRule rule;
        rule.slope.load(layer.child("slope"));
        rule.height.load(layer.child("height"));
        rule.ao.load(layer.child("ao"));
        // An index past the table would reach every reader of layerMap: such a rule is dropped
        // (checked before narrowing, so 259 is not taken for 3).
        const unsigned index = layer.attribute("texIndex").as_uint(0);
        if (index >= getLandscapeLayerTextures().size()) {
            QLOG(2) << "splat rule texIndex " << index << " ignored";
            continue;
        }
        rule.texIndex = static_cast<uint8_t>(index);
        rules.push_back(rule);
    }
    return rules;
}

} // namespace QNL
