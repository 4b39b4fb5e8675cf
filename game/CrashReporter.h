// The crash reporter. For now a minimal fault handler: a fault or a stop writes one line
// into the log and ends the process with status 128 + signal.
#pragma once

void initCrashHandler();
