// The headers most of the engine's files include, parsed once per build of the library
// (batched builds only; every file still includes what it uses).
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/FS.h"
#include "engine/core/Guarded.h"
#include "engine/core/Log.h"
#include "engine/core/WideToNarrow.h"
#include "engine/material/MaterialSheme.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderDevice.h"
