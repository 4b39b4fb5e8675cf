// A tool whose cursor stands on a cell the test sets, or off the land.
#pragma once

#include <cstdint>

namespace toolcursor {

template <class Tool> class CursorCellTool : public Tool {
public:
    using Tool::Tool;
    bool cursorCell(int32_t& x, int32_t& y) const override {
        x = cellX;
        y = cellY;
        return overLand;
    }
    int32_t cellX = 10;
    int32_t cellY = 10;
    bool overLand = true;
};

} // namespace toolcursor
