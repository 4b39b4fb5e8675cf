// SIGINT, SIGTERM and SIGHUP (the terminal closed) as a close request of the game's window.
#pragma once

namespace plat::win {

// Installs the handlers for SIGINT, SIGTERM and SIGHUP (the game's main() calls this before anything
// else). A signal that the process inherited as ignored stays ignored (a program started in
// the background of a shell without job control). The handler only records the first signal;
// the message pump of the window's thread turns it into one posted WM_CLOSE to the live
// top-level window, the close path of the window's close button after the point where the
// game may ask whether to quit (no one answers a signal). Every later signal of the two is
// ignored, so a second Ctrl+C while the game shuts down changes nothing; SIGKILL (or SIGQUIT,
// left at its default) still ends a game that hangs.
void closeOnTerminationSignals();

// For the pump: the signal number of the first of them caught, once; 0 before
// any, and 0 again once it was taken.
int takeCloseSignal();

// For tests: restores the dispositions from before closeOnTerminationSignals and forgets
// any signal caught.
void restoreTerminationSignals();

} // namespace plat::win
