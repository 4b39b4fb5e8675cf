#!/usr/bin/env bash
# The platform is behind one door: outside platform/, no Windows-style, SDL, OpenAL,
# glslang or SPIR-V headers, and no Linux system headers.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
pattern='^\s*#\s*include\s*[<"](windows\.h|winbase\.h|d3d11\.h|dxgi\.h|dinput\.h|SDL|AL/|glslang|spirv|sys/|unistd\.h|pthread\.h|signal\.h|fcntl\.h|linux/)'
hits=$(grep -rnE "$pattern" --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.c' \
         engine game saver Navigation tests bench 2>/dev/null || true)
if [ -n "$hits" ]; then
  echo "check-includes: platform headers outside platform/:"
  echo "$hits"
  exit 1
fi
echo "check-includes: ok"
