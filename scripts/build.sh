#!/usr/bin/env bash
# Configures and builds into build/<kind> (kind: debug, asan, tsan, release). Prints the
# folder. TALVOR_TARGETS="a b" builds only those targets; TALVOR_JOBS caps the
# parallel jobs (default: every processor).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
kind="${1:-debug}"
shift || true
dir="$root/build/$kind"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
case "$kind" in
  asan) opts=(-DCMAKE_BUILD_TYPE=Debug -DTALVOR_SANITIZE=ON -DTALVOR_WERROR=ON) ;;
  tsan) opts=(-DCMAKE_BUILD_TYPE=Debug -DTALVOR_SANITIZE=thread -DTALVOR_WERROR=ON) ;;
  release) opts=(-DCMAKE_BUILD_TYPE=Release) ;;
  *) opts=(-DCMAKE_BUILD_TYPE=Debug) ;;
esac
cmake -S "$root" -B "$dir" -G Ninja "${opts[@]}" "$@" >&2
targets=()
for t in ${TALVOR_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$dir" -j "${TALVOR_JOBS:-$(nproc)}" "${targets[@]}" >&2
echo "$dir"
