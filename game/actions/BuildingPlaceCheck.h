// The cell-by-cell judgement of a building placement: whether a building of a configuration
// may stand at a position and angle (checkBuildingAreaPlace stops at the first failure), and
// the same judgement over every covered cell with the coloured ground quads that the building
// tool shows under its preview (fillBuildingAreaOverlay). Both judge the map cells that the
// footprint covers: water and slope (optionally after a levelling transform), the cell types,
// the configuration's indoor cells, the buildings near by and pavement. Main thread; reads the
// landscape, the path grid and the map's buildings without a lock.
#pragma once

#include <cstdint>
#include <vector>

namespace QNL {

struct BuildingConfig;
class BuildingArea;
class HeighTransform;
struct OverlayVertex;
namespace BuildPlaceChecker {
class BuildingAreaPlace;
}

namespace buildingplace {
// Verdicts.
constexpr int32_t placeOk = 0;
constexpr int32_t noLandscape = 2;
constexpr int32_t refused = 3;
constexpr int32_t tooSteep = 4;
// Overlay colours (red in the lowest byte, alpha in the highest).
constexpr uint32_t edgeColour = 0xB400FF00u;
constexpr uint32_t waterColour = 0xB4FF0000u;
constexpr uint32_t refusedColour = 0xFF0000FFu;
// The configuration type of pavement kinds.
constexpr int32_t pavementBuildingType = 18;
} // namespace buildingplace

// 0 the building may be placed; 2 no landscape; 3 refused; 4 too steep. The footprint is the
// one of the same position, size and angle; transform (may be null) gives the heights after
// levelling.
int32_t checkBuildingAreaPlace(const BuildingConfig& config, const BuildingArea& footprint, float angle,
                               float x, float z, HeighTransform* transform,
                               BuildPlaceChecker::BuildingAreaPlace checker);

// Every covered cell judged; appends six vertices per drawn cell (good edge cells green,
// water cells blue, refused cells red; good inner cells none) and returns the verdict of the
// last failure (0 when none).
int32_t fillBuildingAreaOverlay(std::vector<OverlayVertex>& vertices, const BuildingConfig& config,
                                const BuildingArea& footprint, float x, float z, float angle,
                                BuildPlaceChecker::BuildingAreaPlace checker, HeighTransform* transform);

} // namespace QNL
