#!/usr/bin/env bash
# The platform is behind one door. Outside platform/: no Windows-style, SDL, OpenAL, glslang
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
echo "check-includes: ok"
