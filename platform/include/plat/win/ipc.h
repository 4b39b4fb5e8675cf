// Named file mapping and named events (filled in by the IPC work).
#pragma once
#include "plat/win/types.h"
