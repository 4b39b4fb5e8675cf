// The fault point of a call that reports through the last error.
#pragma once

#include "base/Faults.h"
#include "plat/win/types.h"

#include <cstdint>

namespace plat::win {

// True when the fault point `name` fails this call; its armed code is then the last error.
inline bool takeFaultAsLastError(const char* name) {
    int64_t code = 0;
    if (!plat::base::takeFault(name, code))
        return false;
    SetLastError(static_cast<DWORD>(code));
    return true;
}

} // namespace plat::win
