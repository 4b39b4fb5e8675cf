// The new-game window ("GUI/layouts/NewGame.layout", layer "menu"): the settlement's title,
// the map (the random map from a map code of 1-10 digits, or a prepared map from "maps"),
// land size, relief, climate, difficulty, the two check boxes, and a 210 x 210 preview of
// the terrain on which a start point can be picked. The main menu owns it, opens it
// (refreshMaps, reset, show) and reads it when the player starts. Main thread only.
#pragma once

#include "game/ui/WindowGame.h"

#include <plat/d3dx.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace CEGUI {
class Combobox;
}

namespace QNL {

class HeightMap;

class WindowNewGame : public WindowGame {
public:
    WindowNewGame();
    ~WindowNewGame() override;

    // Wires the buttons and boxes, fills the four option boxes with their defaults, clears
    // the preview and hides "frame3".
    void init() override;
    // Rebuilds the preview when the map choice or the code changed since the last one.
    void onUpdate() override;

    // A new code, a new title, no start point and a new preview.
    void reset();
    // The map box: the random map (id -1), then one item per folder of "maps".
    void refreshMaps();
    void newTitle();
    void newCode();
    void resetStartPoint();
    bool hasStartPoint() const;
    void generatePreview();
    // The size, relief, code boxes, the code button and their labels are enabled only for
    // the random map.
    void updateMapControls();

    // What the start reads.
    std::wstring getTitle() const;
    uint32_t getCode() const;
    uint32_t getLandSize() const;
    int32_t getMountainsType() const;
    int32_t getDifficulty() const;
    int32_t getClimate() const;
    bool hasInitialBuildings() const;
    bool isDisastersModeActive() const;
    // Empty for the random map.
    std::wstring getMapName() const;

    D3DXVECTOR2 startPoint;
    int32_t getSelectedMap() const { return selectedMap; }
    const HeightMap& getHeightMap() const { return *heightMap; }

    // Keeps the code text valid: more than 10 characters gives "4294967295", an empty text
    // or any non-digit "0", a value above 4294967295 "4294967295"; anything else stays.
    // Answers the text the box should hold.
    static std::string validCodeText(const std::string& text);
    // The start point (map cells) of a click at (cx, cy) pixels inside a preview of w x h
    // pixels over a map of n cells; the top edge is the largest y. A preview without pixels
    // gives no point (false).
    static bool previewPoint(float cx, float cy, float w, float h, float n, D3DXVECTOR2& point);

private:
    bool onStartClicked(const CEGUI::EventArgs& args);
    bool onTitleButtonClicked(const CEGUI::EventArgs& args);
    bool onCodeButtonClicked(const CEGUI::EventArgs& args);
    bool onPreviewClicked(const CEGUI::EventArgs& args);
    bool onTerrainOptionChanged(const CEGUI::EventArgs& args);
    bool onEmptyCheckClicked(const CEGUI::EventArgs& args);
    bool OnEnterNewCode(const CEGUI::EventArgs& args);
    bool onMapSelected(const CEGUI::EventArgs& args);
    void fillOptionBox(const char* name, const char* const* keys, size_t count, const char* defaultKey);
    const char* selectedKey(const char* box) const;

    std::vector<std::wstring> mapNames;
    CEGUI::Combobox* mapCombo = nullptr;
    int32_t selectedMap = -1;
    int32_t previewMap = 0;
    uint32_t previewCode = 0;
    std::unique_ptr<HeightMap> heightMap;
};

} // namespace QNL
