// The headers most game test files include, parsed once per build for all the game's test
// programs (batched builds only; every file still includes what it uses).
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "engine/core/Log.h"
#include "engine/scene/Camera.h"
#include "game/buildings/Building.h"
#include "game/config/ConfigDifficult.h"
#include "game/config/ResourceConfig.h"
#include "game/map/GameMap.h"
#include "game/render/Landscape.h"
#include "game/world/Game.h"
#include "game/world/ResourceOut.h"
