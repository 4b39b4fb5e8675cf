// The building placement tool (type 1): made by a script with a comma-separated list of
// building configuration names, it offers one of them at random, previews it under the
// cursor with its overlay, grid and information panel, turns it with the rotate key (a tap a
// quarter turn forward, held 2 radians a second), and on a click checks the footprint cell by
// cell, levels the foundation when that makes the place good, creates the building through
// the map, logs it and offers the next one. A secondary click ends it. Main thread only.
#pragma once

#include "game/actions/Action.h"
#include "game/actions/BuildingArea.h"

#include <memory>
#include <string>
#include <vector>

namespace QNL {

class Building;
class HeighTransform;
struct BuildingConfig;
struct OverlayVertex;

// What the building-information panel over the preview shows; the HUD reads it from the
// current tool.
struct PlacementPanel {
    bool shown = false;
    std::string sizeText;
    bool infoShown = false;
    std::string infoText;
    std::string infoColour;
    // The terrain work of the shown place.
    uint32_t terrainWork = 0;
    // The world point the panel floats over.
    D3DXVECTOR3 anchor{0.0f, 0.0f, 0.0f};
};

class ActionBuilding : public Action {
public:
    static constexpr const char* badPlaceText = "@bld_bad_place@";
    static constexpr const char* badPlaceColour = "FFFF8080";
    static constexpr const char* depositColour = "FF00FF00";
    static constexpr const char* overlayName = "buildingPlace";

    // names: building configuration names separated by commas (an empty piece between two
    // commas is kept as a name; a trailing comma adds none).
    explicit ActionBuilding(const std::string& names = std::string());
    ~ActionBuilding() override;

    std::string getName() const override { return "ActionBuilding " + buildingName; }
    void activate() override;
    // True when a building was created.
    bool process() override;
    void update(uint32_t ms) override;
    void updatePreview(ActionController& controller) override;
    void rotate() override { ++rotateKeyTime; }

    // The footprint of the current building at (x, z) snapped to the cell grid when the
    // configuration or the grid key asks for it.
    void snapPosition(float& x, float& z) const;
    const BuildingConfig* getConfig() const { return config; }
    Building* getPreviewBuilding() const { return previewBuilding.get(); }

    std::string buildingName;
    std::shared_ptr<Building> previewBuilding;
    const BuildingConfig* config = nullptr;
    float lastX = -1000.0f;
    float lastZ = -1000.0f;
    float angle = 0.0f;
    std::vector<std::string> buildingNames;
    uint32_t rotateKeyTime = 0;
    PlacementPanel panel;
    // The mouse-button help: place, rotate (with the rotate key), cancel, and the grid key unless
    // the building lies along the cells anyway.
    std::vector<HelpLine> help;
    const std::vector<HelpLine>* helpLines() const override { return &help; }
    // The offered building's name, description and most workers for the building text panel.
    ToolCard card;
    const ToolCard* toolCard() const override { return &card; }
    // The cells of the last preview ("buildingPlace") and the grid around it ("gridMap").
    std::vector<OverlayVertex> placeOverlay;
    std::vector<OverlayVertex> gridOverlay;
    // Full preview rebuilds so far (the checks, the overlay and a new preview building).
    uint32_t previewRebuilds = 0;

protected:
    // Hot key 0 rotates, hot key 1 snaps to the grid.
    virtual bool isHotkeyHeld(size_t index) const;
    // The ground point under the controller's cursor (world x, z); false off the terrain.
    virtual bool pickGround(const ActionController& c, D3DXVECTOR2& out) const;

private:
    void pickBuilding();
    void clearPreview();
    void installController();
    void turnTo(float next);
    // The levelling transform when the plain check refuses (null when levelling is off or
    // does not help).
    std::unique_ptr<HeighTransform> levelling(const BuildingArea& area, int32_t verdict, float x, float z,
                                              int32_t& levelledVerdict) const;
    void rebuildPreview(const BuildingArea& area, float x, float z);
    void showInfoLine(int32_t verdict);
    void placePanel(float x, float z);
    void logPlacement(const Building& building);
};

// The pieces of a comma-separated name list, each as it is; nothing after a trailing comma
// and nothing for an empty text.
std::vector<std::string> splitBuildingNames(const std::string& names);

} // namespace QNL
