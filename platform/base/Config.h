// The layer's settings: environment variables read once at first use, with defaults.
// Test controls (plat/testing/config.h) override them.
//
//   BRK_WINDOW           auto | sdl | headless      window backend
//   BRK_DESKTOP          1920x1080                  desktop size of the headless backend
//   BRK_CONFIG_DIR       $XDG_CONFIG_HOME/brackenmoor   registry root
//   BRK_MSGBOX           journal | sdl              message boxes
//   BRK_AUTOQUIT_FRAMES  unset                      close request after N presents
//   BRK_PLATFORM_VERBOSE 0                          layer reports on stderr too
//   BRK_VFS_NOTICES      on | off                   change notices of loose files
#pragma once

#include <string>

namespace plat::base::config {

std::string get(const char* name);
// The setting as a non-negative number, or fallback when unset or not a number.
long long getNumber(const char* name, long long fallback);
// Changes whenever a test control overrides or resets the settings: a caller on a hot path
// keeps a value it read together with the generation it read it in.
unsigned long long generation();

// A value read from the settings by read(), kept by each thread until the settings change:
// for callers on a hot path (every draw, map or present). Each call site's lambda is a type
// of its own, so each keeps its own value.
template <typename Read> auto cached(Read read) -> decltype(read()) {
    struct Entry {
        unsigned long long generation = ~0ull;
        decltype(read()) value{};
    };
    thread_local Entry entry;
    const unsigned long long now = generation();
    if (entry.generation != now)
        entry = {now, read()};
    return entry.value;
}

} // namespace plat::base::config
