#!/usr/bin/env bash
# Kerfline's one entry point: set-up on a fresh Debian 12 machine, the three builds, the tests, the demo.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "$root"
jobs=$(nproc)

packages=(cmake ninja-build g++ clang libclang-rt-14-dev googletest libgtest-dev libgmock-dev
  libbenchmark-dev nlohmann-json3-dev mingw-w64 g++-mingw-w64-x86-64-posix
  g++-mingw-w64-i686-posix wine wine64 xvfb imagemagick librsvg2-bin python3 time libcli11-dev
  libasio-dev wixl)

setup() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return
  local sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

configure() {  # configure NAME [cmake args...]
  local dir=build/$1; shift
  [ -f "$dir/build.ninja" ] || cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DKERFLINE_WERROR=ON "$@" >/dev/null
}

build_native() { configure native; cmake --build build/native -j "$jobs"; }
build_sanitize() {
  configure sanitize -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKERFLINE_SANITIZE=ON \
    -DCMAKE_BUILD_TYPE=Debug
  cmake --build build/sanitize -j "$jobs"
}
build_win64() {
  configure win64 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-x86_64.cmake"
  cmake --build build/win64 -j "$jobs"
}
# The deliverables, and the tests built too (never run: this kernel runs no 32-bit programs), so
# that the i686 compiler's own warnings are seen.
build_win32() {
  configure win32 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-i686.cmake"
  cmake --build build/win32 -j "$jobs"
}
build_all() { build_native; build_sanitize; build_win64; build_win32; }

# Wine's server and services are started once, detached, so that ctest never waits on their pipes.
with_wine() {
  export WINEPREFIX="$root/build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  # Xvfb picks a free display itself and writes its number to the pipe.
  local displayFile
  displayFile=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$displayFile" </dev/null >/dev/null 2>&1 &
  local xvfb=$!
  for _ in $(seq 100); do [ -s "$displayFile" ] && break; sleep 0.1; done
  export DISPLAY=:$(tr -d '[:space:]' <"$displayFile")
  rm -f "$displayFile"
  mkdir -p "$WINEPREFIX"  # wineserver needs the folder; wineboot fills it on first use
  wineserver -p 30 </dev/null >/dev/null 2>&1
  wine wineboot </dev/null >/dev/null 2>&1 || true
  local rc=0
  "$@" || rc=$?
  wineserver -k </dev/null >/dev/null 2>&1 || true
  kill "$xvfb" 2>/dev/null || true
  return $rc
}

# Each libFuzzer target for the time given, on its seeds and on what earlier runs found.
fuzz() {
  local seconds=${1:-60}
  configure fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKERFLINE_SANITIZE=ON \
    -DKERFLINE_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
  local targets=(segment_fuzz:tests/segment/fuzz profile_fuzz:tests/foundation/fuzz
    document_fuzz:tests/jobs/fuzz sender_fuzz:tests/sender/fuzz)
  cmake --build build/fuzz -j "$jobs" --target "${targets[@]%%:*}"
  local entry name seeds
  for entry in "${targets[@]}"; do
    name=${entry%%:*} seeds=${entry#*:}
    mkdir -p "build/fuzz/corpus/$name"
    local dict=()
    for d in "$seeds"/*.dict; do [ -f "$d" ] && dict=(-dict="$d"); done
    echo "== $name, ${seconds} s"
    build/fuzz/bin/"$name" "${dict[@]}" -max_total_time="$seconds" -print_final_stats=1 \
      "build/fuzz/corpus/$name" "$seeds/corpus" 2>"build/fuzz/$name.log" || {
      tail -40 "build/fuzz/$name.log"; return 1; }
    grep -E "^stat::(number_of_executed_units|average_exec_per_sec|new_units_added|peak_rss_mb)" \
      "build/fuzz/$name.log"
  done
}

run_tests() {
  ctest --test-dir build/native --output-on-failure -j "$jobs"
  ctest --test-dir build/sanitize --output-on-failure -j "$jobs" -L unit
  with_wine ctest --test-dir build/win64 --output-on-failure --timeout 300
}

demo() {
  build_native
  tools/demo
}

# The splitter benchmark (bench/run-split-bench), in a Release build of its own; not a test.
bench() { bench/run-split-bench "$root/build/bench"; }

case "${1:-help}" in
  setup) setup ;;
  build) setup; build_all ;;
  test) setup; build_all; run_tests ;;
  demo) setup; demo ;;
  fuzz) setup; fuzz "${2:-60}" ;;
  bench) setup; bench ;;
  *) echo "usage: ./do setup | build | test | demo | bench | fuzz [SECONDS]" >&2; exit 2 ;;
esac
