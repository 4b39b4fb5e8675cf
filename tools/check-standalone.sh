#!/usr/bin/env bash
# Checks that every source file and every header of ours compiles on its own, outside the
# batches of the test builds: each one is compiled alone, syntax only, with the flags of the
# plain (unbatched) build, in parallel. Names each file that does not stand on its own with its
# first error, and exits 1 when there is one.
#   tools/check-standalone.sh [FILE ...]     (default: every .cpp and .h of ours)
# CXX chooses the compiler (default clang++; CXX=g++ checks with g++), BRK_JOBS the number of
# parallel compiles (default: the processors). The plain build's configuration goes to
# build-standalone-<compiler> (BRK_STANDALONE_DIR), which holds no objects.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
cxx=${CXX:-clang++}
dir=${BRK_STANDALONE_DIR:-$top/build-standalone-$(basename "$cxx")}
jobs=${BRK_JOBS:-$(nproc)}

cmake -S "$top" -B "$dir" -G Ninja -DBRK_UNITY=OFF -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
# The fuzz targets have a configuration of their own (clang only); their files take its flags.
CC=clang CXX=clang++ cmake -S "$top" -B "$dir-fuzz" -G Ninja -DBRK_FUZZ=ON >/dev/null

if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h' | grep -E '^(platform|engine|Navigation|game|saver|tests|bench|tools)/')
fi

start=$SECONDS
rc=0
python3 - "$dir/compile_commands.json,$dir-fuzz/compile_commands.json" "$cxx" "$jobs" "${files[@]}" <<'PY' || rc=$?
import json, os, shlex, subprocess, sys
from concurrent.futures import ThreadPoolExecutor

db, cxx, jobs, files = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]
top = os.getcwd()

# The flags of each compiled source, and of each folder (a header takes its folder's flags,
# or those of the nearest folder above it that has compiled sources).
by_file, by_dir = {}, {}
entries = [e for path in db.split(',') for e in json.load(open(path))]
for e in entries:
    path = os.path.normpath(os.path.join(e.get('directory', ''), e['file']))
    args = shlex.split(e['command']) if 'command' in e else e['arguments']
    flags, skip = [], False
    for a in args[1:]:
        if skip:
            skip = False
            continue
        if a in ('-o', '-c', '-MF', '-MT', '-MQ'):
            skip = True
            continue
        if a.startswith('-I') or a.startswith('-D') or a.startswith('-std') or a in ('-isystem', '-include') \
                or (flags and flags[-1] in ('-isystem', '-include')):
            flags.append(a)
    if not path.endswith(('.cpp', '.cxx', '.cc')) or not path.startswith(top + os.sep):
        continue
    by_file[path] = flags
    by_dir.setdefault(os.path.dirname(path), flags)

# A header takes the flags of a source that includes it, where there is one.
includer = {}
for src in by_file:
    try:
        text = open(src, errors='replace').read()
    except OSError:
        continue
    for line in text.splitlines():
        line = line.strip()
        if line.startswith('#include "') or line.startswith('#include <plat/'):
            name = line.split('"')[1] if '"' in line else line.split('<')[1].split('>')[0]
            for root in (top, os.path.join(top, 'platform', 'include')):
                includer.setdefault(os.path.normpath(os.path.join(root, name)), src)

def flags_for(path):
    if path in by_file:
        return by_file[path]
    if path in includer:
        return by_file[includer[path]]
    d = os.path.dirname(path)
    while d.startswith(top + os.sep):
        if d in by_dir:
            return by_dir[d]
        # A folder of headers only: a folder beside it.
        near = sorted(k for k in by_dir if k.startswith(d + os.sep))
        if near:
            return by_dir[near[0]]
        d = os.path.dirname(d)
    return None

def check(f):
    path = os.path.normpath(os.path.join(top, f))
    flags = flags_for(path)
    if flags is None:
        return f + ': no target compiles this folder'
    cmd = [cxx, '-fsyntax-only', '-w']
    if f.endswith('.h'):
        cmd += ['-x', 'c++']
    r = subprocess.run(cmd + flags + [path], capture_output=True, text=True)
    if r.returncode == 0:
        return None
    first = next((l for l in r.stderr.splitlines() if 'error' in l), r.stderr.strip()[:300])
    return f + ': ' + first.strip()[:300]

bad = 0
with ThreadPoolExecutor(jobs) as ex:
    for res in ex.map(check, files):
        if res:
            bad += 1
            print(res, flush=True)
print(f'check-standalone: {len(files) - bad} of {len(files)} files compile on their own with {cxx}')
sys.exit(1 if bad else 0)
PY
echo "check-standalone: $(( SECONDS - start ))s"
exit $rc
