// The program that carries the game tests' shared precompiled header; it does nothing.
#include "tests/support/GameTestPrecompiled.h"

int main() { return 0; }
