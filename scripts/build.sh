#!/usr/bin/env bash
# Configures and builds into build/<kind> (kind: debug, asan, tsan, release,
# fuzz). Prints the folder. TALVOR_TARGETS="a b" builds only those targets;
# TALVOR_JOBS caps the parallel jobs (default: every processor).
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
  # libFuzzer needs clang; only the fuzz targets are worth building here.
  fuzz) opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
              -DTALVOR_FUZZ=ON -DTALVOR_TESTS=OFF -DTALVOR_BENCH=OFF)
        TALVOR_TARGETS="${TALVOR_TARGETS:-fuzzers}" ;;
  *) opts=(-DCMAKE_BUILD_TYPE=Debug) ;;
esac
cmake -S "$root" -B "$dir" -G Ninja "${opts[@]}" "$@" >&2
targets=()
for t in ${TALVOR_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$dir" -j "${TALVOR_JOBS:-$(nproc)}" "${targets[@]}" >&2
echo "$dir"
