# Small helpers shared by the top-level build and its subdirectories.

# The JUCE features the program does without, the same for the plug-in, the host test and the
# fuzzers so that they all compile JUCE the same way.
set(TAMBREL_JUCE_SWITCHES
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_FLAC=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0)

# The engine relies on NaN and infinity checks; fast-math would silently remove them.
function(tambrel_forbid_fast_math)
    foreach(flags_var CMAKE_CXX_FLAGS CMAKE_C_FLAGS CMAKE_CXX_FLAGS_RELEASE CMAKE_CXX_FLAGS_DEBUG
                      CMAKE_CXX_FLAGS_RELWITHDEBINFO)
        if("${${flags_var}}" MATCHES "fast-math|-Ofast")
            message(FATAL_ERROR "${flags_var} contains fast-math or -Ofast, which the engine cannot use")
        endif()
    endforeach()
endfunction()

# Drops the files matching TAMBREL_EXCLUDE_REGEX from a list, so a half-written file of a
# colleague can be left out of a local build.
function(tambrel_apply_exclude list_var)
    if(NOT TAMBREL_EXCLUDE_REGEX STREQUAL "")
        set(files ${${list_var}})
        list(FILTER files EXCLUDE REGEX "${TAMBREL_EXCLUDE_REGEX}")
        set(${list_var} ${files} PARENT_SCOPE)
    endif()
endfunction()

# Adds TAMBREL_SANITIZE (e.g. "address,undefined" or "thread") to a target and everything that
# links it. Sanitizer builds live in their own build directories and build the tests only.
function(tambrel_apply_sanitizers target)
    if(TAMBREL_SANITIZE STREQUAL "")
        return()
    endif()
    set(flags -fsanitize=${TAMBREL_SANITIZE} -fno-omit-frame-pointer -g)
    if(TAMBREL_SANITIZE MATCHES "undefined")
        list(APPEND flags -fno-sanitize-recover=undefined)
    endif()
    target_compile_options(${target} PUBLIC ${flags})
    target_link_options(${target} PUBLIC -fsanitize=${TAMBREL_SANITIZE})
endfunction()
