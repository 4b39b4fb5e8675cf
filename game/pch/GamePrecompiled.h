// The headers most of the game's files include, parsed once per build of the library
// (batched builds only; every file still includes what it uses).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include <pugixml.hpp>

#include "engine/core/Guarded.h"
#include "engine/core/Log.h"
#include "engine/core/StringUtils.h"
#include "engine/render/Graphics.h"
#include "game/app/Brackenmoor.h"
#include "game/buildings/Building.h"
#include "game/citizens/Human.h"
#include "game/config/BuildingConfig.h"
#include "game/config/GameConfig.h"
#include "game/map/GameMap.h"
#include "game/render/Landscape.h"
#include "game/terrain/HeightMap.h"
#include "game/ui/WindowManager.h"
#include "game/world/Game.h"
#include "game/world/GameTime.h"
#include "game/world/LiveObject.h"
