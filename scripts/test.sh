#!/usr/bin/env bash
# Installs what is missing, builds everything (standalone, VST3, LV2, tests, benchmarks, host
# test) and runs the whole test suite. Exits non-zero when a build or a test fails.
#   TAMBREL_BUILD_DIR  build directory (default: build)
#   TAMBREL_JOBS       parallel compile jobs (default: all cores)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${TAMBREL_BUILD_DIR:-$root/build}"
jobs="${TAMBREL_JOBS:-$(nproc)}"

"$root/scripts/setup.sh"

launcher=()
if command -v ccache > /dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}"
cmake --build "$build_dir" -j "$jobs"

# The unit tests start a virtual display of their own per process (editor windows of tests
# running side by side must not take each other's keyboard focus); the host test loads the
# plug-ins, which open the display too: give it a virtual one when there is none.
run=()
if [ -z "${DISPLAY:-}" ]; then
    run=(xvfb-run --auto-servernum --server-args="-screen 0 1920x1080x24")
fi

cd "$build_dir"
"${run[@]}" ctest --output-on-failure -j "$jobs"
