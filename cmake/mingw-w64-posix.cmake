# Cross-compiling the Windows deliverables (64-bit) with Debian's mingw-w64.
#
# The -posix thread model is required: the -win32 variant has no std::mutex or
# std::thread, which the framework uses. When both variants are installed the
# unsuffixed compiler names silently point at win32, so the binaries are named
# explicitly here.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TAMBREL_MINGW_TRIPLE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER   ${TAMBREL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TAMBREL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER  ${TAMBREL_MINGW_TRIPLE}-windres)
set(CMAKE_AR           ${TAMBREL_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB       ${TAMBREL_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

# Libraries and headers come from the mingw sysroot (zlib from libz-mingw-w64-dev)
# and from the static libpng/libjpeg prefix built by scripts/build-windows.sh,
# handed in as TAMBREL_MINGW_PREFIX. Build-machine programs (juceaide, cmake's
# own tools) are still found on the host.
set(CMAKE_FIND_ROOT_PATH /usr/${TAMBREL_MINGW_TRIPLE})
if(DEFINED TAMBREL_MINGW_PREFIX)
    list(APPEND CMAKE_FIND_ROOT_PATH ${TAMBREL_MINGW_PREFIX})
elseif(DEFINED ENV{TAMBREL_MINGW_PREFIX})
    list(APPEND CMAKE_FIND_ROOT_PATH $ENV{TAMBREL_MINGW_PREFIX})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Keep try_compile projects on the same settings.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TAMBREL_MINGW_PREFIX)

# The mingw runtime (libgcc, libstdc++, winpthread) is linked into every binary, so the
# program and the plug-in import only DLLs that ship with Windows.
set(CMAKE_EXE_LINKER_FLAGS_INIT    "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
