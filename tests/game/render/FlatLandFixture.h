// A headless test land: the map's landscape of 128 cells, flat at height 1, its patches built.
#pragma once

#include <game/map/GameMap.h>
#include <game/render/Landscape.h>
#include <game/terrain/HeightMap.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace flatland {

class FlatLandTest : public ::testing::Test {
protected:
    void TearDown() override { QNL::GameMap::destroyInstance(); }

    QNL::Landscape& makeLand() {
        QNL::GameMap* map = QNL::GameMap::getInstance();
        map->createLandscape(128, 7, 0);
        QNL::Landscape& land = *map->getLandscape();
        std::vector<float>& heights = land.getHeightMap().getHeights();
        std::fill(heights.begin(), heights.end(), 1.0f);
        land.init();
        return land;
    }
};

} // namespace flatland
