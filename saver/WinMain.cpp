// The save writer's entry point.
#include <plat/win.h>

int WinMain(HINSTANCE, HINSTANCE, char*, int) { return 0; }
