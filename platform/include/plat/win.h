// The Windows surface that game, engine and saver code call, backed by Linux.
#pragma once

#include "plat/win/types.h"
#include "plat/win/com.h"
#include "plat/win/file.h"
#include "plat/win/process.h"
#include "plat/win/ipc.h"
#include "plat/win/shell.h"
#include "plat/win/window.h"
#include "plat/win/registry.h"
#include "plat/win/msgbox.h"
#include "plat/win/sysinfo.h"
