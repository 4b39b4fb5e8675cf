// What a player tool shows besides its overlays: the help lines under the cursor, the
// description card and the information panel over the edited place. The HUD reads them from
// the current tool; the tools only fill them.
#pragma once

#include <plat/d3dx.h>

#include <cstdint>
#include <string>
#include <vector>

namespace QNL {

struct HelpLine {
    std::string image;
    std::string text;
    // The key label shown with the image ("" for none).
    std::string key;
};

struct BuildingConfig;

// The building text panel's title and statistics template (filled from the configuration, if
// any, and the worker count).
struct ToolCard {
    bool shown = false;
    std::string title;
    std::string text;
    const BuildingConfig* config = nullptr;
    uint32_t workers = 0;
};

struct ToolPanel {
    bool shown = false;
    bool infoShown = false;
    std::string infoText;
    std::string infoColour;
    uint32_t builders = 0;
    int32_t width = 0;
    int32_t length = 0;
    uint32_t work = 0;
    // The world point the panel floats over.
    D3DXVECTOR3 anchor{0.0f, 0.0f, 0.0f};
};

// A card from a text key: title "@key@", text "@key_desc@".
inline ToolCard cardFor(const std::string& key) {
    return ToolCard{true, "@" + key + "@", "@" + key + "_desc@"};
}

} // namespace QNL
