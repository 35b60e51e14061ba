# What the Windows (mingw-w64 cross) build adds to the top-level project: the image and
# compression libraries Debian's JUCE expects from the system, and the smoke host that
# scripts/windows-smoke.sh runs under wine. Included only when WIN32; configured by
# scripts/build-windows.sh.

set(TAMBREL_MINGW_PREFIX "$ENV{TAMBREL_MINGW_PREFIX}" CACHE PATH
    "Prefix holding the static mingw libpng and libjpeg (built by scripts/build-windows.sh)")

if(NOT EXISTS "${TAMBREL_MINGW_PREFIX}/lib/libpng16.a" OR NOT EXISTS "${TAMBREL_MINGW_PREFIX}/lib/libjpeg.a")
    message(FATAL_ERROR "TAMBREL_MINGW_PREFIX (${TAMBREL_MINGW_PREFIX}) holds no static libpng16.a and "
                        "libjpeg.a; build the Windows deliverables with scripts/build-windows.sh")
endif()

# Debian's JUCE compiles its PNG and JPEG loaders and its zip code against the system's
# libraries instead of its bundled copies. Linked statically (full paths, so the
# import library libz.dll.a is never chosen), the binaries need no DLL beside them.
find_library(TAMBREL_MINGW_ZLIB NAMES libz.a REQUIRED)   # from libz-mingw-w64-dev

add_library(tambrel_windows_system_libs INTERFACE)
target_include_directories(tambrel_windows_system_libs INTERFACE "${TAMBREL_MINGW_PREFIX}/include")
target_link_libraries(tambrel_windows_system_libs INTERFACE
    "${TAMBREL_MINGW_PREFIX}/lib/libpng16.a"
    "${TAMBREL_MINGW_PREFIX}/lib/libjpeg.a"
    "${TAMBREL_MINGW_ZLIB}")

target_link_libraries(Tambrel PUBLIC tambrel_windows_system_libs)

# mingw's <cmath> declares M_PI and friends only on request; glibc always does, so code
# that builds on Linux would otherwise fail here alone.
target_compile_definitions(Tambrel PUBLIC _USE_MATH_DEFINES)

# The smoke host: JUCE's own VST3 hosting, built for Windows like the plug-in.
juce_add_console_app(tambrel_windows_smoke_host)

target_sources(tambrel_windows_smoke_host PRIVATE
    "${CMAKE_CURRENT_LIST_DIR}/../tests/host/windows/WindowsSmokeHost.cpp")

target_compile_definitions(tambrel_windows_smoke_host PRIVATE
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LV2=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_FLAC=0
    JUCE_DISPLAY_SPLASH_SCREEN=0)

target_link_libraries(tambrel_windows_smoke_host PRIVATE
    juce::juce_audio_processors
    tambrel_windows_system_libs
    juce::juce_recommended_config_flags)
