#!/usr/bin/env bash
# Smoke-tests the Windows deliverables built by scripts/build-windows.sh under wine:
#  1. the Windows smoke host loads Tambrel.vst3 and checks identity, programs, latency,
#     state round trip and a rendered drum note;
#  2. the standalone Tambrel.exe starts under Xvfb, shows its window and stays up.
# Wine is a smoke test, not a GUI test: it cannot repaint JUCE 7 windows after the
# first frame, so nothing here looks at pixels.
#
# Environment:
#   TAMBREL_WINDOWS_BUILD_DIR   build folder (default: <repo>/build-windows)
#   TAMBREL_SMOKE_SOUND=0       do not require the drum note to be heard
#   TAMBREL_STANDALONE_SECONDS  how long the standalone must stay up (default: 5)

set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${TAMBREL_WINDOWS_BUILD_DIR:-$repo/build-windows}"
stay_up="${TAMBREL_STANDALONE_SECONDS:-5}"
out="$build_dir/Tambrel_artefacts/Release"
exe="$out/Standalone/Tambrel.exe"
bundle="$out/VST3/Tambrel.vst3"
host="$build_dir/tambrel_windows_smoke_host_artefacts/Release/tambrel_windows_smoke_host.exe"

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
[[ -x "$wineserver" ]] || wineserver=/usr/lib/wine/wineserver

log() { printf '\n== windows-smoke: %s\n' "$*"; }
die() { printf '\nwindows-smoke: FAILED: %s\n' "$*" >&2; exit 1; }

for f in "$exe" "$bundle/Contents/x86_64-win/Tambrel.vst3" "$host"; do
    [[ -f "$f" ]] || die "missing $f (run scripts/build-windows.sh first)"
done
for tool in "$wine" Xvfb xwininfo; do
    command -v "$tool" >/dev/null || die "$tool is not installed (scripts/build-windows.sh installs it)"
done

start=$(date +%s)
work="$build_dir/wine-smoke"
rm -rf "$work"
mkdir -p "$work"

# A fresh prefix every run, so no settings file or state of an earlier run is restored.
export WINEPREFIX="$work/prefix"
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

xvfb_pid=""
standalone_pid=""
cleanup() {
    [[ -n "$standalone_pid" ]] && kill "$standalone_pid" 2>/dev/null || true
    "$wineserver" -k 2>/dev/null || true
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

# Our own X server on a display number it picks itself, so parallel runs never collide.
Xvfb -displayfd 3 -screen 0 1400x1000x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 50); do [[ -s "$work/display" ]] && break; sleep 0.1; done
[[ -s "$work/display" ]] || die "Xvfb did not start (see $work/xvfb.log)"
export DISPLAY=":$(head -1 "$work/display")"

log "creating the wine prefix"
timeout 180 "$wine" wineboot --init >"$work/wineboot.log" 2>&1 || die "wineboot (see $work/wineboot.log)"
"$wineserver" -w

# The drum note must be heard unless explicitly waived.
host_args=()
[[ "${TAMBREL_SMOKE_SOUND:-1}" == 0 ]] || host_args+=(--require-sound)

log "loading Tambrel.vst3 in the Windows smoke host"
set +e
# JUCE 7's VST3 host on Windows opens the module file inside the bundle.
timeout 300 "$wine" "$host" "Z:$bundle/Contents/x86_64-win/Tambrel.vst3" "${host_args[@]}" 2>"$work/host-stderr.log"
host_rc=$?
set -e
((host_rc == 0)) || { tail -20 "$work/host-stderr.log" >&2; die "the smoke host failed (exit code $host_rc)"; }

log "starting Tambrel.exe under Xvfb"
"$wine" "$exe" >"$work/standalone.log" 2>&1 &
standalone_pid=$!

# True when a top-level window titled "Tambrel" exists and is mapped (viewable).
window_shown() {
    local id
    for id in $(xwininfo -root -tree 2>/dev/null | awk '/"Tambrel"/ { print $1 }'); do
        xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && return 0
    done
    return 1
}

shown=0
for _ in $(seq 120); do
    kill -0 "$standalone_pid" 2>/dev/null || { tail -20 "$work/standalone.log" >&2; die "Tambrel.exe exited during start-up"; }
    if window_shown; then shown=1; break; fi
    sleep 0.5
done
((shown)) || die "Tambrel.exe showed no window within 60 s"
echo "  ok    the window \"Tambrel\" is shown"

sleep "$stay_up"
kill -0 "$standalone_pid" 2>/dev/null || { tail -20 "$work/standalone.log" >&2; die "Tambrel.exe exited within $stay_up s of showing its window"; }
window_shown || die "the Tambrel window disappeared within $stay_up s"
echo "  ok    Tambrel.exe is still running with its window after $stay_up s"

kill "$standalone_pid" 2>/dev/null || true
wait "$standalone_pid" 2>/dev/null || true
standalone_pid=""

log "passed in $(( $(date +%s) - start )) s"
