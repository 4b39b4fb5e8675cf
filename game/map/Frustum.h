// The map's view volume is the scene's (engine/scene/Frustum.h).
#pragma once

#include <engine/scene/Frustum.h>
