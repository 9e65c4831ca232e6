# The Windows program, cross-built with Debian's mingw-w64 beside the Linux build (in windows/), so
# that the Linux build's tests can run it under wine and its benchmark can measure it. A build of
# its own: a toolchain is chosen per build, not per target.
find_program(CORVALIN_MINGW_CXX x86_64-w64-mingw32-g++-posix)
find_program(CORVALIN_WINE wine)
if(NOT CORVALIN_MINGW_CXX OR NOT CORVALIN_WINE)
    message(STATUS "No mingw-w64 or wine: the Windows program is not built here")
    return()
endif()
include(ExternalProject)
set(CORVALIN_WINDOWS_BUILD "${CMAKE_BINARY_DIR}/windows")
set(CORVALIN_WINDOWS_PROGRAM "${CORVALIN_WINDOWS_BUILD}/win32/corvalin.exe")
set(CORVALIN_WINDOWS_PROBE "${CORVALIN_WINDOWS_BUILD}/tests/win32/corvalin_probe.exe")
set(CORVALIN_WINDOWS_FLOOR "${CORVALIN_WINDOWS_BUILD}/bench/win32/corvalin_floor_window.exe")
set(CORVALIN_WINDOWS_RATE_FILE "${CORVALIN_WINDOWS_BUILD}/tests/win32/corvalin_rate_file.exe")
ExternalProject_Add(corvalin_windows
    SOURCE_DIR "${PROJECT_SOURCE_DIR}"
    BINARY_DIR "${CORVALIN_WINDOWS_BUILD}"
    CMAKE_ARGS
        "-DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/x86_64-w64-mingw32.cmake"
        -DCMAKE_BUILD_TYPE=Release
        -DCORVALIN_BUILD_UI=ON
        -DBUILD_TESTING=ON
        -DCORVALIN_BUILD_BENCH=ON
        -DCORVALIN_GTEST_SOURCE_DIR=/usr/src/googletest
    BUILD_COMMAND "${CMAKE_COMMAND}" --build <BINARY_DIR> --target corvalin corvalin_probe
                  corvalin_floor_window corvalin_rate_file
    INSTALL_COMMAND ""
    # The sources are this tree's: every build looks at them again.
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS "${CORVALIN_WINDOWS_PROGRAM}" "${CORVALIN_WINDOWS_PROBE}"
                     "${CORVALIN_WINDOWS_FLOOR}" "${CORVALIN_WINDOWS_RATE_FILE}"
)
