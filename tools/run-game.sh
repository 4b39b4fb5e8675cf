#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it in the working folder run/,
# where its packs, sounds and log land. Without a display it runs under a virtual X server.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash tools/install-deps.sh
# The same compiler and the same batches of files as the tests' builds, so the tests have
# compiled what this builds.
export CC=${CC:-clang} CXX=${CXX:-clang++}
cmake -S "$top" -B "$top/build" -G Ninja -DBRK_UNITY=ON >/dev/null
ninja -C "$top/build" Brackenmoor BrackenmoorSaver packs sounds

mkdir -p "$top/run"
cp "$top/build/bin/Brackenmoor" "$top/build/bin/BrackenmoorSaver" "$top/build/bin/store_schema.txt" "$top/build/packs/"*.pak "$top/run/"
# The sounds are loose files beside the packs.
rm -rf "$top/run/sounds"
cp -r "$top/build/sounds" "$top/run/sounds"
cd "$top/run"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a ./Brackenmoor "$@"
fi
# On a real display, message boxes (a pack that cannot be used, ...) show and wait for OK.
export BRK_MSGBOX="${BRK_MSGBOX:-sdl}"
exec ./Brackenmoor "$@"
