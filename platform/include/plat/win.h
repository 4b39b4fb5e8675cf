// The Windows surface that game, engine and saver code call, backed by Linux.
#pragma once

#include "plat/win/types.h"
#include "plat/win/process.h"
#include "plat/win/ipc.h"
