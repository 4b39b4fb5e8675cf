// Script constants that no native enumeration carries; the binding package registers them
// under their names without the "SC_" prefix.
#pragma once

namespace QNL {

enum ScriptConstant : int {
    SC_ANIMAL_MOVE_ONE = 0,
    SC_ANIMAL_MOVE_HALF = 1,
    SC_ANIMAL_MOVE_FULL = 2,
    SC_TERRAMORPHING_FLATTEN_SLOPE = 0,
    SC_TERRAMORPHING_UP = 1,
    SC_TERRAMORPHING_RAMP = 2,
    SC_TERRAMORPHING_HILL = 3,
    SC_TERRAMORPHING_FLATTEN_GROUND = 4,
    SC_TERRAMORPHING_BRUSH_ALIGN = 0,
    SC_GAME_MODE_CITY = 0,
    SC_GAME_MODE_CITIZEN = 1,
    SC_GAME_MODE_SCRIPT = 2,
    SC_HEIGHTMAP_FORMAT_COUNT = 4,
    SC_HIT_NONE = 0,
    SC_HIT_BUILDING = 1,
    SC_HIT_LIVEOBJECT = 2,
    SC_HIT_LANDSCAPE = 3,
    SC_HIT_WATER = 4,
    SC_CHILD = 0,
    SC_TEEN = 1,
    SC_ADULT = 2,
    SC_PAVEMENT_SQUARE = 0,
    SC_PAVEMENT_STAIRS = 1,
};

} // namespace QNL
