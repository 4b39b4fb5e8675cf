// The common way of the collection tools: the player drags a rectangle over the land
// (ActionControllerArea2D); while dragging, the cell under the cursor or the rectangle is
// framed in the tool's colour and an icon floats over the sources it would touch; a
// completed rectangle is applied by the tool and a fresh gesture starts. A secondary click
// drops the first corner, or ends the tool without one. Main thread only.
#pragma once

#include "game/actions/Action.h"
#include "game/actions/ToolHelp.h"
#include "game/terrain/CellRect.h"

#include <vector>

namespace QNL {

class GameResourceSource;
struct OverlayVertex;

class CollectionAreaTool : public Action {
public:
    // The classes the area tools handle: wood, stone, ore and hay.
    static constexpr uint32_t areaResourceClasses = 71;
    static constexpr const char* overlayName = "buildingPlace";
    // The frame of the priority and cancel tools.
    static constexpr uint32_t markedZoneColour = 0xB400FF00u;

    ~CollectionAreaTool() override;
    bool process() override;

    // The big grid's sources of the mask with x0 <= x < x1 + 1 and y0 <= y < y1 + 1, in the
    // grid's bucket order. The pointers are the grid's copies: valid until it changes.
    static std::vector<GameResourceSource*> sourcesIn(const CellRect& rect, uint32_t mask);
    // The source stands on the map, not felled yet, and waits in the collection queue or is
    // being collected.
    static bool isMarked(uint32_t uid);
    // The cells of rect framed in colour: layout 1 for one cell, a frame of layout 2 else.
    static void fillZoneOverlay(std::vector<OverlayVertex>& out, const CellRect& rect, uint32_t colour);

    void updateHelp();
    void clearPreview();

    int32_t lastCellX = -1000;
    int32_t lastCellY = -1000;
    std::vector<HelpLine> help;
    const std::vector<HelpLine>* helpLines() const override { return &help; }
    std::vector<OverlayVertex> placeOverlay;
    // Area previews built so far.
    uint32_t previewRebuilds = 0;

protected:
    CollectionAreaTool(uint32_t type, const char* startHelp, const char* endHelp);
    // Installs the controller, the cursor of the mode and the help lines.
    void activateArea(const std::string& cursorMode);
    // What the tool does with a completed rectangle; true when something was applied.
    virtual bool apply(const CellRect& rect) = 0;
    // The cursor cell; false off the terrain.
    virtual bool cursorCell(int32_t& x, int32_t& y) const;
    // Steps 1 to 4 of the area preview: false when nothing is to be built; else the rectangle.
    bool previewRect(ActionController& c, CellRect& rect);
    // The preview of the priority and cancel tools: the rectangle framed in green and an icon
    // over every source in it that waits for collection or is being collected.
    void markedSourcesPreview(ActionController& c);
    // Pushes an icon over the source.
    static void addIcon(const GameResourceSource& source);
    virtual void hidePopup() {}

private:
    void wireController();
    const char* startHelp;
    const char* endHelp;
};

} // namespace QNL
