#include "win/DisplayLoss.h"

#include <unistd.h>

#include <cstring>
#include <mutex>

#include <X11/Xlib.h>

namespace plat::win {

namespace {

// Called by Xlib on a connection that is gone; it must not return.
int onDisplayLoss(Display*) {
    static const char line[] = "window: the connection to the X display was lost; the game ends\n";
    ssize_t written = write(STDERR_FILENO, line, std::strlen(line));
    (void)written;
    _exit(1);
}

} // namespace

void endOnDisplayLoss() {
    static std::once_flag installed;
    std::call_once(installed, [] { XSetIOErrorHandler(onDisplayLoss); });
}

} // namespace plat::win
