#!/usr/bin/env bash
# Builds the Windows deliverables from a clean clone on Debian 12:
#   <build>/Tambrel_artefacts/Release/Standalone/Tambrel.exe
#   <build>/Tambrel_artefacts/Release/VST3/Tambrel.vst3   (bundle)
# plus the Windows smoke host that scripts/windows-smoke.sh runs under wine.
#
# It installs the Debian packages it needs (idempotent), builds static mingw
# libpng and libjpeg from Debian's own source packages into a cache folder
# outside the repository, cross-compiles with the -posix mingw toolchain and
# finally checks what the binaries export and import.
#
# Environment:
#   TAMBREL_WINDOWS_BUILD_DIR  build folder      (default: <repo>/build-windows)
#   TAMBREL_MINGW_CACHE        library cache     (default: /var/cache/tambrel-mingw as root,
#                              else ~/.cache/tambrel-mingw)
#   JOBS or TAMBREL_JOBS       parallel jobs     (default: 6)
#   TAMBREL_SKIP_APT=1         skip the package step (everything is installed)

set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${TAMBREL_WINDOWS_BUILD_DIR:-$repo/build-windows}"
if [[ $(id -u) -eq 0 ]]; then default_cache=/var/cache/tambrel-mingw; else default_cache="$HOME/.cache/tambrel-mingw"; fi
cache="${TAMBREL_MINGW_CACHE:-$default_cache}"
jobs="${JOBS:-${TAMBREL_JOBS:-6}}"
triple=x86_64-w64-mingw32
juce_dir=/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5

# Pinned Debian source packages (bookworm). Their .dsc checksums are pinned too,
# so a changed archive stops the build instead of silently changing the binaries.
png_version="1.6.39-2+deb12u5"
png_dsc_sha256="7b86211030a34deb6b0a2cd7e1d9db0fe92443fd30cab537fb89b1e7f7c9f188"
jpeg_version="1:2.1.5-2"
jpeg_dsc_sha256="d718ead0dfbcbc8523665c02a7f7152e31039ded641d022868722623bb3b486d"

packages=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    libz-mingw-w64-dev juce-modules-source juce-tools cmake ninja-build dpkg-dev
    wine64 xvfb xauth x11-utils
)

log() { printf '\n== build-windows: %s\n' "$*"; }
die() { printf '\nbuild-windows: FAILED: %s\n' "$*" >&2; exit 1; }

install_packages() {
    if [[ "${TAMBREL_SKIP_APT:-0}" == 1 ]]; then return; fi
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    if ((${#missing[@]} == 0)); then
        log "packages present"
        return
    fi
    log "installing ${missing[*]}"
    local sudo=""
    [[ $(id -u) -eq 0 ]] || sudo="sudo"
    $sudo apt-get -o DPkg::Lock::Timeout=600 update -qq || die "apt-get update"
    DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
        --no-install-recommends "${missing[@]}" || die "apt-get install ${missing[*]}"
}

# apt with its own sources list, lists and cache under $cache/apt: only deb-src of
# bookworm main, and /etc/apt is neither read for sources nor written.
private_apt() {
    local a="$cache/apt"
    "$1" \
        -o Dir::Etc::SourceList="$a/etc/sources.list" \
        -o Dir::Etc::SourceParts="$a/etc/sources.list.d" \
        -o Dir::Etc::Preferences="$a/etc/preferences" \
        -o Dir::Etc::PreferencesParts="$a/etc/preferences.d" \
        -o Dir::State::Lists="$a/lists" \
        -o Dir::Cache="$a/cache" \
        -o APT::Sandbox::User=root \
        "${@:2}"
}

fetch_sources() {
    local src="$cache/src"
    local png_dsc="$src/libpng1.6_${png_version}.dsc"
    local jpeg_dsc="$src/libjpeg-turbo_${jpeg_version#*:}.dsc"
    if [[ -f "$png_dsc" && -f "$jpeg_dsc" ]] \
        && echo "$png_dsc_sha256  $png_dsc" | sha256sum -c --quiet 2>/dev/null \
        && echo "$jpeg_dsc_sha256  $jpeg_dsc" | sha256sum -c --quiet 2>/dev/null; then
        log "Debian sources already downloaded"
    else
        log "downloading Debian sources libpng1.6 $png_version, libjpeg-turbo $jpeg_version"
        local a="$cache/apt"
        mkdir -p "$a/lists/partial" "$a/cache/archives/partial" "$a/etc/sources.list.d" \
            "$a/etc/preferences.d" "$src"
        echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main" \
            > "$a/etc/sources.list"
        private_apt apt-get -qq update || die "apt-get update of the private deb-src list"
        (cd "$src" && private_apt apt-get -qq source --download-only \
            "libpng1.6=$png_version" "libjpeg-turbo=$jpeg_version") \
            || die "download of libpng1.6=$png_version / libjpeg-turbo=$jpeg_version (has Debian replaced the pinned versions? update them in $0)"
        echo "$png_dsc_sha256  $png_dsc" | sha256sum -c --quiet || die "checksum of $png_dsc"
        echo "$jpeg_dsc_sha256  $jpeg_dsc" | sha256sum -c --quiet || die "checksum of $jpeg_dsc"
    fi
    rm -rf "$src/png" "$src/jpeg"
    # dpkg-source checks the tarballs against the .dsc; it cannot check the uploaders'
    # signatures without debian-keyring, which the apt-verified, pinned .dsc makes moot.
    dpkg-source -x "$png_dsc" "$src/png" >"$cache/unpack.log" 2>&1 \
        && dpkg-source -x "$jpeg_dsc" "$src/jpeg" >>"$cache/unpack.log" 2>&1 \
        || { cat "$cache/unpack.log" >&2; die "unpacking the Debian sources"; }
}

build_libraries() {
    local prefix="$cache/prefix"
    # The stamp names everything that decides the libraries' contents, so a
    # changed pin or toolchain rebuilds them and an unchanged one is reused.
    local stamp_text
    stamp_text="png=$png_version jpeg=$jpeg_version gcc=$($triple-gcc-posix -dumpversion) \
toolchain=$(sha256sum "$repo/cmake/mingw-w64-posix.cmake" | cut -c1-16) recipe=3"
    if [[ -f "$prefix/.stamp" && "$(cat "$prefix/.stamp")" == "$stamp_text" ]]; then
        log "static mingw libpng/libjpeg present in $prefix"
        return
    fi
    fetch_sources
    rm -rf "$prefix" "$cache/build"
    local common=(-G Ninja -DCMAKE_BUILD_TYPE=Release
        -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-posix.cmake"
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_POSITION_INDEPENDENT_CODE=ON)

    log "building static mingw libpng"
    cmake -S "$cache/src/png" -B "$cache/build/png" "${common[@]}" \
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF \
        -DZLIB_INCLUDE_DIR=/usr/$triple/include -DZLIB_LIBRARY=/usr/$triple/lib/libz.a \
        >"$cache/png-configure.log" 2>&1 || die "libpng configure (see $cache/png-configure.log)"
    cmake --build "$cache/build/png" -j "$jobs" >"$cache/png-build.log" 2>&1 \
        && cmake --install "$cache/build/png" >>"$cache/png-build.log" 2>&1 \
        || die "libpng build (see $cache/png-build.log)"

    log "building static mingw libjpeg"
    cmake -S "$cache/src/jpeg" -B "$cache/build/jpeg" "${common[@]}" \
        -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF \
        >"$cache/jpeg-configure.log" 2>&1 || die "libjpeg configure (see $cache/jpeg-configure.log)"
    cmake --build "$cache/build/jpeg" -j "$jobs" >"$cache/jpeg-build.log" 2>&1 \
        && cmake --install "$cache/build/jpeg" >>"$cache/jpeg-build.log" 2>&1 \
        || die "libjpeg build (see $cache/jpeg-build.log)"

    # The framework's JPEG loader defines JPEG_INTERNALS, so jpeglib.h pulls in jpegint.h.
    install -m 644 "$cache/src/jpeg/jpegint.h" "$prefix/include/jpegint.h"
    # The framework includes jpeglib.h inside a namespace after <windows.h> and then names
    # that namespace's "boolean". The Windows jconfig.h skips its typedef once rpcndr.h
    # has declared ::boolean, which leaves the namespace without one; declare it always
    # (the same unsigned char, so the library's ABI is unchanged).
    perl -0pi -e 's/#ifndef __RPCNDR_H__[^\n]*\ntypedef unsigned char boolean;\n#endif\n/typedef unsigned char boolean;\n/ or die "guarded boolean typedef not found\n"' \
        "$prefix/include/jconfig.h" || die "patching jconfig.h"
    for f in lib/libpng16.a lib/libjpeg.a include/png.h include/jpeglib.h include/jpegint.h include/jconfig.h; do
        [[ -f "$prefix/$f" ]] || die "missing $prefix/$f after the library build"
    done
    echo "$stamp_text" > "$prefix/.stamp"
}

configure_and_build() {
    log "configuring $build_dir"
    cmake -S "$repo" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-posix.cmake" \
        -DJUCE_DIR="$juce_dir" \
        -DTAMBREL_MINGW_PREFIX="$cache/prefix" \
        -DTAMBREL_BUILD_TESTS=OFF -DTAMBREL_BUILD_BENCH=OFF -DTAMBREL_BUILD_HOST_TESTS=OFF \
        || die "cmake configure"
    log "building with -j$jobs"
    cmake --build "$build_dir" -j "$jobs" \
        --target Tambrel_Standalone Tambrel_VST3 tambrel_windows_smoke_host \
        || die "cmake build"
}

# Everything a Windows binary of ours may import: DLLs that ship with Windows itself.
# A mingw runtime DLL (libstdc++-6, libgcc_s_seh-1, libwinpthread-1) or a zlib/png/jpeg
# DLL here would mean the program does not start on a clean Windows machine.
windows_dll_pattern='^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|comdlg32|comctl32|winmm|ws2_32|wsock32|wininet|version|imm32|shlwapi|rpcrt4|msvcrt|uuid|dwmapi|d2d1|dwrite|dxgi|d3d11|dsound|setupapi|winhttp|crypt32|bcrypt|ntdll|uxtheme|gdiplus|opengl32|glu32|avrt|mfplat|mf|mfreadwrite|propsys|secur32|iphlpapi|netapi32|userenv|winspool\.drv|api-ms-win-[a-z0-9-]+)\.dll$'

check_imports() {
    local binary="$1" dlls bad=()
    dlls=$($triple-objdump -p "$binary" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
    [[ -n "$dlls" ]] || die "$binary imports nothing (not a PE file?)"
    for d in $dlls; do
        [[ "$d" =~ $windows_dll_pattern ]] || bad+=("$d")
    done
    ((${#bad[@]} == 0)) || die "$(basename "$binary") imports DLLs outside Windows: ${bad[*]}"
    echo "  $(basename "$binary") imports only Windows DLLs: $(echo $dlls)"
}

check_exports() {
    local binary="$1" exports
    exports=$($triple-objdump -p "$binary" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p')
    for sym in GetPluginFactory InitDll ExitDll; do
        grep -qw "$sym" <<<"$exports" || die "$binary does not export $sym"
    done
    echo "  $(basename "$binary") exports GetPluginFactory, InitDll, ExitDll"
}

check_artefacts() {
    local out="$build_dir/Tambrel_artefacts/Release"
    local exe="$out/Standalone/Tambrel.exe"
    local vst3="$out/VST3/Tambrel.vst3/Contents/x86_64-win/Tambrel.vst3"
    local host="$build_dir/tambrel_windows_smoke_host_artefacts/Release/tambrel_windows_smoke_host.exe"
    log "checking the artefacts"
    for f in "$exe" "$vst3" "$host"; do [[ -f "$f" ]] || die "missing $f"; done
    check_exports "$vst3"
    check_imports "$vst3"
    check_imports "$exe"
    check_imports "$host"
}

start=$(date +%s)
install_packages
mkdir -p "$cache"
# One library build at a time per cache, should two builds start together.
exec 9>"$cache/.lock"
flock 9
build_libraries
flock -u 9
configure_and_build
check_artefacts
log "done in $(( $(date +%s) - start )) s"
