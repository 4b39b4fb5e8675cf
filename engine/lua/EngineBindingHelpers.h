// Native helpers of the engine's script bindings.
#pragma once

#include "engine/core/Array2D.h"
#include "engine/core/CSVReader.h"

#include <lua.hpp>

namespace QNL {

// Pushes a new table {column name = column index}; answers its stack index.
int csvHeaderIndexTable(const CSVReader* reader, lua_State* L);

// Logs a script's access to a cell outside a grid.
void logGridCellOutside(const char* member, int x, int y, int width, int height);

// The scripts' cell index x + y * width, exact for any x and y (no 32-bit wrap).
template <class T>
double scriptGridIndex(const Array2D<T>* grid, int x, int y) {
    return static_cast<double>(x) + static_cast<double>(y) * grid->width();
}

// The scripts' cell access: a cell outside the grid is logged and reads as 0; a write there
// changes nothing.
template <class T>
T scriptGridValue(const Array2D<T>* grid, int x, int y) {
    if (grid->contains(x, y))
        return grid->value(x, y);
    logGridCellOutside("value", x, y, grid->width(), grid->height());
    return T();
}

template <class T, class V>
void scriptGridSetValue(Array2D<T>* grid, int x, int y, V v) {
    if (grid->contains(x, y))
        grid->setValue(x, y, static_cast<T>(v));
    else
        logGridCellOutside("setValue", x, y, grid->width(), grid->height());
}

} // namespace QNL
