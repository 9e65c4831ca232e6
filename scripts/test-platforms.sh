#!/usr/bin/env bash
# Builds the calculation core and the shell, with their tests, for the other platforms the core
# must compute the same digits on, and runs them there:
#   - Linux aarch64 (Debian's cross compiler, run under qemu-user);
#   - Windows x64 (mingw-w64, run under wine, with its own wine prefix in the build folder);
#   - this machine with a 64-bit long double and the portable 128-bit steps.
# GoogleTest is built from the source the Debian package installs in /usr/src/googletest.
# Prints one line per platform, "<platform>: N passed, 0 failed", and fails on any failure.
#
#   scripts/test-platforms.sh [PLATFORM...]     aarch64, windows, long-double-64; all by default
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
platforms=("$@")
[[ ${#platforms[@]} -gt 0 ]] || platforms=(aarch64 windows long-double-64)

gtest_source=/usr/src/googletest
core_only=(-DCMAKE_BUILD_TYPE=Release -DCORVALIN_BUILD_UI=OFF -DCORVALIN_BUILD_BENCH=OFF
           -DBUILD_TESTING=ON -DCORVALIN_GTEST_SOURCE_DIR="$gtest_source")

# Runs the tests of one build and prints its count line from GoogleTest's summaries.
run_tests() {
    local name=$1 build=$2
    local log="$build/ctest.log"
    if ! ctest --test-dir "$build" --output-on-failure -V -j"$jobs" >"$log" 2>&1; then
        tail -60 "$log"
        echo "$name: FAILED, see $log"
        return 1
    fi
    local passed skipped
    passed=$(grep -h -o -E '\[  PASSED  \] [0-9]+ test' "$log" | awk '{ total += $4 } END { print total + 0 }')
    skipped=$(grep -h -o -E '\[  SKIPPED \] [0-9]+ test' "$log" | awk '{ total += $4 } END { print total + 0 }')
    grep -h -E '^([0-9]+: )?LDBL_MANT_DIG=' "$log" | head -1 | sed "s/^[0-9]*: */$name: /"
    grep -h -A1 -E 'Skipped$' "$log" | grep -v -E 'Skipped$|^--$' | sed "s/^[0-9]*: */$name: skipped: /" || true
    echo "$name: $passed passed, 0 failed ($skipped skipped)"
}

for platform in "${platforms[@]}"; do
    case "$platform" in
        aarch64)
            build=build-aarch64
            cmake --no-warn-unused-cli -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake "${core_only[@]}" >/dev/null
            ;;
        windows)
            build=build-windows
            # A prefix of its own, quiet, and without the offer to install .NET and HTML engines
            # that a new prefix makes.
            export WINEPREFIX="$PWD/$build/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
            mkdir -p "$WINEPREFIX"
            # The prefix is made before the tests start: two wine processes that find no prefix
            # both set one up, and one of them can lose its server's folder to the other.
            if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
                DISPLAY= wineboot --init >/dev/null 2>&1
                wineserver -w
            fi
            cmake --no-warn-unused-cli -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake "${core_only[@]}" >/dev/null
            ;;
        long-double-64)
            build=build-long-double-64
            cmake --no-warn-unused-cli -S . -B "$build" -DCMAKE_CXX_FLAGS="-mlong-double-64 -DCORVALIN_PORTABLE_U128" \
                  -DCORVALIN_TESTS_AS_ONE_RUN=ON "${core_only[@]}" >/dev/null
            ;;
        *)
            echo "unknown platform: $platform" >&2
            exit 2
            ;;
    esac
    if ! cmake --build "$build" -j"$jobs" --target corvalin_calc_tests corvalin_shell_tests >"$build/build.log" 2>&1; then
        grep -E -A5 'error' "$build/build.log" | head -60
        echo "$platform: build FAILED, see $build/build.log"
        exit 1
    fi
    run_tests "$platform" "$build"
    if [[ "$platform" == windows ]]; then wineserver -k || true; fi
done
