#!/usr/bin/env bash
# Include rules. The platform is behind one door. Outside platform/: no Windows-style, SDL, OpenAL, glslang
# or SPIR-V headers, and in the program code (engine, game, saver, Navigation) no Linux system
# headers either. Tests may use Linux headers for their fixtures (sockets, files), and the
# real-window tests in tests/**/xvfb/ drive SDL's event queue directly.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
platform_only='^\s*#\s*include\s*[<"](windows\.h|winbase\.h|d3d11\.h|dxgi\.h|dinput\.h|SDL|AL/|glslang|spirv)'
system='^\s*#\s*include\s*[<"](sys/|unistd\.h|pthread\.h|signal\.h|fcntl\.h|linux/)'
sources=(--include='*.h' --include='*.hpp' --include='*.cpp' --include='*.c')
hits=$( {
  grep -rnE "$platform_only" "${sources[@]}" engine game saver Navigation tests bench 2>/dev/null |
    grep -vE '^tests/([^:]*/)?xvfb/' || true
  grep -rnE "$system" "${sources[@]}" engine game saver Navigation 2>/dev/null || true
} )
if [ -n "$hits" ]; then
  echo "check-includes: platform headers outside platform/:"
  echo "$hits"
  exit 1
fi

# Dependencies point down: platform/ <- engine/ <- Navigation/ <- game/ and saver/; nothing
# uses game/ but the game program, its tests and benchmarks. The save writer builds the two
# headers of its link with the game (the mapping layout and the save-file header).
include='^\s*\$?#\s*include\s*[<"]'
up=$( {
  grep -rnE "${include}(engine|game|saver|Navigation)/" "${sources[@]}" platform 2>/dev/null || true
  grep -rnE "${include}(game|saver|Navigation)/" "${sources[@]}" --include='*.pkg' engine 2>/dev/null || true
  grep -rnE "${include}(game|saver)/" "${sources[@]}" Navigation 2>/dev/null || true
  grep -rnE "${include}saver/" "${sources[@]}" --include='*.pkg' game 2>/dev/null || true
  grep -rnE "${include}game/" "${sources[@]}" saver 2>/dev/null |
    grep -vE ":[0-9]+:\s*#\s*include\s*<game/save/(SaveFileHeader|SaverLink)\.h>" || true
} )
if [ -n "$up" ]; then
  echo "check-includes: includes that point up (see the layout in README.md):"
  echo "$up"
  exit 1
fi

# Project headers are named from the repository root ("engine/core/Log.h"), never bare.
bare=$(grep -rnE '^\s*\$?#\s*include\s*"[^/"]+"' "${sources[@]}" --include='*.pkg' \
  engine game saver Navigation bench 2>/dev/null || true)
if [ -n "$bare" ]; then
  echo "check-includes: project headers must name their folder from the repository root:"
  echo "$bare"
  exit 1
fi
echo "check-includes: ok"
