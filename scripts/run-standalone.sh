#!/usr/bin/env bash
# Installs what is missing, builds the standalone application and starts it.
# Without a display it runs under a virtual X server (Xvfb) and stays up until stopped.
#   TAMBREL_BUILD_DIR  build directory (default: build)
#   TAMBREL_JOBS       parallel compile jobs (default: all cores)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${TAMBREL_BUILD_DIR:-$root/build}"
jobs="${TAMBREL_JOBS:-$(nproc)}"

"$root/scripts/setup.sh"

cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build_dir" --target Tambrel_Standalone -j "$jobs"

app="$build_dir/Tambrel_artefacts/Release/Standalone/Tambrel"

if [ -z "${DISPLAY:-}" ]; then
    echo "No DISPLAY: starting Tambrel on a virtual X server (stop it with Ctrl+C)."
    exec xvfb-run --auto-servernum --server-args="-screen 0 1920x1080x24" "$app" "$@"
fi

exec "$app" "$@"
