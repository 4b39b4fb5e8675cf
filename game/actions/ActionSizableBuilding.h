// The sizable building tool (type 8): fields, gardens, apiaries and pastures. The player drags
// a rectangle; its inner size snaps to whole blocks of the kind's cell size, stops at the
// kind's maximum and is checked against its minimums and cell by cell against the terrain
// (levelled by a median filter where that helps); a good one becomes the building, with a
// border cell on every side. The preview shows the cells, the building at its final size,
// its costs, builders and workers, and "@bld_size_invalid@" or "@bld_bad_place@" when it
// would be refused. It stays current for the next building. Main thread only.
#pragma once

#include "game/actions/Action.h"
#include "game/actions/ToolHelp.h"
#include "game/terrain/CellRect.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace QNL {

class Building;
class HeighTransform;
struct BuildingConfig;
struct OverlayVertex;
namespace BuildPlaceChecker {
class SizableBuildingPlace;
}

// The size parameters of a sizable kind.
struct SizableKind {
    uint32_t cellSize = 1;
    uint32_t sizeMax = 1;
    uint32_t sizeMin = 0;
    uint32_t areaMin = 0;
    uint32_t cellsPerWorker = 1;
    uint32_t cellsPerBuilder = 1;
    static SizableKind of(const std::string& buildingName);
};

// The dragged rectangle of a sizable building.
struct SizableRect {
    CellRect rect;
    int32_t innerWidth = 0;
    int32_t innerLength = 0;
    bool sizeValid = false;
    float centreX() const { return static_cast<float>(rect.x0) + static_cast<float>(rect.x1 - rect.x0 + 1) * 0.5f; }
    float centreY() const { return static_cast<float>(rect.y0) + static_cast<float>(rect.y1 - rect.y0 + 1) * 0.5f; }
};

class ActionSizableBuilding : public Action {
public:
    static constexpr const char* sizeInvalidText = "@bld_size_invalid@";
    static constexpr const char* badPlaceText = "@bld_bad_place@";
    static constexpr const char* messageColour = "FFFF8080";
    static constexpr const char* overlayName = "buildingPlace";
    static constexpr uint32_t edgeColour = 0xB400FF00u;
    static constexpr uint32_t undersizedColour = 0xB4FFFFFFu;
    static constexpr uint32_t refusedColour = 0xFF0000FFu;

    explicit ActionSizableBuilding(const std::string& name);
    ~ActionSizableBuilding() override;

    std::string getName() const override { return "ActionSizableBuilding"; }
    void activate() override;
    // True when the map was asked for the building.
    bool process() override;
    void updatePreview(ActionController& controller) override;
    void rotate() override;

    // The rectangle from the first corner (the end cell itself without one) to the end cell.
    SizableRect makeRect(bool hasStart, int32_t sx, int32_t sy, int32_t ex, int32_t ey) const;
    // 0 when every cell passes; 2 without a height map; else the first failure (3 or 4).
    static int32_t checkPlaceRect(const CellRect& rect, HeighTransform* transform,
                                  const BuildPlaceChecker::SizableBuildingPlace& place);
    // The cells as quads (layout 1) in their colours; the last failure's code.
    static int32_t fillOverlay(std::vector<OverlayVertex>& out, const CellRect& rect, HeighTransform* transform,
                               const BuildPlaceChecker::SizableBuildingPlace& place);
    // cells / perUnit rounded up, at least 1.
    static uint32_t unitsForCells(uint32_t cells, uint32_t perUnit);
    void updateHelp();
    void clearPreview();
    Building* getPreviewBuilding() const { return previewBuilding.get(); }

    int32_t& rotation = orientation;
    std::string buildingName;
    int32_t lastCursorX = 0;
    int32_t lastCursorY = 0;
    std::shared_ptr<Building> previewBuilding;
    const BuildingConfig* buildingConfig = nullptr;

    std::vector<HelpLine> help;
    const std::vector<HelpLine>* helpLines() const override { return &help; }
    const ToolCard* toolCard() const override { return &card; }
    ToolCard card;
    ToolPanel panel;
    // The preview's costs: resources, build time and terrain work.
    std::map<std::string, uint32_t> costs;
    uint32_t costTime = 0;
    uint32_t workers = 0;
    std::vector<OverlayVertex> placeOverlay;
    uint32_t previewRebuilds = 0;

protected:
    // The cursor cell; false off the terrain.
    virtual bool cursorCell(int32_t& x, int32_t& y) const;

private:
    void wireController();
    float angle() const;
    BuildPlaceChecker::SizableBuildingPlace placeFor(bool sizeValid) const;
    // The check with the median levelling where it helps; transform set when it is used.
    int32_t checkLevelled(const CellRect& rect, bool sizeValid, std::unique_ptr<HeighTransform>& transform,
                          bool keepFailed) const;
    void showBuildingText(uint32_t workerCount);
};

} // namespace QNL
