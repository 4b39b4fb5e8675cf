// A pavement tile of 4 x 4 cells: the rectangle is the tile widened by one cell on each side,
// so its outer vertex ring is kept and the tile's own vertices are shaped. Each vertex gets a
// status at construction from the scripts' answers about the neighbour tiles; apply turns the
// status into a height (script calls per shaped vertex in heightMode 1).
#pragma once

#include "game/terrain/HeighTransform.h"

#include <vector>

namespace QNL {

class HeightPavementTransform : public HeighTransform {
public:
    // Vertex statuses.
    static constexpr int32_t statusKeep = 0;
    static constexpr int32_t statusPavement = 1;
    static constexpr int32_t statusPavementOrTerrain = 2;
    static constexpr int32_t statusCenter = 3;
    static constexpr int32_t statusAboveTerrain = 4;

    // A rectangle that is not square logs "Error! Pavement area must be square." and stops.
    HeightPavementTransform(const CellRect& rect, float height, int32_t direction, int32_t heightMode,
                            bool forceOpen);
    float apply(int32_t x, int32_t y, float current) override;

    // The status of vertex (x, y); 0 outside the rectangle's vertices.
    int32_t getVertexStatus(int32_t x, int32_t y) const;

    bool openEdges;
    int32_t heightMode;
    // N x N statuses, N = x1 - x0 + 2; vertex (x, y) at (x - x0) * N + (y - y0).
    std::vector<int32_t> vertexStatus;

private:
    void setStatus(int32_t x, int32_t y, int32_t status);
    int32_t side;
};

} // namespace QNL
