#include "base/Clock.h"

#include <plat/win.h>

DWORD timeGetTime() {
    return static_cast<DWORD>(plat::base::clock::nowMilliseconds());
}

DWORD GetTickCount() {
    return static_cast<DWORD>(plat::base::clock::nowMilliseconds());
}
