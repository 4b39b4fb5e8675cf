// Which grass blocks can make a blade from the height window the blade shader reads: a block
// whose points find only empty or outside cells is left undrawn.
#include <game/render/GrassBlocks.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int32_t side = 256;

TEST(GrassWindow, aBlockIsDrawnOnlyWhereItsPointsCanReadGrass) {
    // The window starts at (100, 200); the block of 8 at (140, 260) reads window cells 40 to
    // 48 across and 60 to 68 down.
    const QNL::GrassBlock block{140, 260, 8};
    const struct {
        const char* name;
        int32_t column, row; // the one grassy cell, in window cells; -1: none
        bool drawn;
    } cases[] = {
        {"no grass in the window", -1, -1, false},
        {"grass at the block's corner", 40, 60, true},
        {"grass at the last cell a point reaches", 48, 68, true},
        {"grass a cell before the block (kept against rounding)", 39, 64, true},
        {"grass two cells after the block", 50, 64, false},
        {"grass two cells above the block", 44, 58, false},
        {"grass in another block's row", 44, 120, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> window(size_t(side) * side, 0);
        if (c.column >= 0)
            window[size_t(c.row) * side + size_t(c.column)] = 1;
        EXPECT_EQ(QNL::grassBlockTallestGrass(window, side, 100, 200, block), c.drawn ? 1 : 0);
    }
}

TEST(GrassWindow, cellsOutsideTheWindowHoldNoGrassAndAWindowNotYetFilledHidesNothing) {
    std::vector<uint8_t> full(size_t(side) * side, 255);
    // Wholly left of and below the window, then straddling its far corner.
    EXPECT_EQ(QNL::grassBlockTallestGrass(full, side, 100, 200, QNL::GrassBlock{80, 250, 16}), 0);
    EXPECT_EQ(QNL::grassBlockTallestGrass(full, side, 100, 200, QNL::GrassBlock{150, 460, 4}), 0);
    EXPECT_EQ(QNL::grassBlockTallestGrass(full, side, 100, 200, QNL::GrassBlock{352, 452, 16}), 255);
    EXPECT_EQ(QNL::grassBlockTallestGrass({}, side, 100, 200, QNL::GrassBlock{140, 260, 8}), 255);
}

} // namespace
