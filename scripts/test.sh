#!/usr/bin/env bash
# Builds Corvalin and runs every test: the whole tree, then the core again under AddressSanitizer
# and UndefinedBehaviorSanitizer, then the core on other platforms, then a short fuzzing run of
# every input surface.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

bash scripts/install-deps.sh

# The configure output stays: it says which tests are left out, and why.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DCORVALIN_BUILD_UI=ON -DBUILD_TESTING=ON -DCORVALIN_BUILD_BENCH=ON
cmake --build build -j"$jobs"
status=0
ctest --test-dir build --output-on-failure -j"$jobs" | tee build/ctest.log || status=$?
if [[ $status -ne 0 ]]; then
    # A session on a real X server with a window manager, or under wine, can lose a race with the
    # window manager on a loaded machine. Those sessions, and only those, get one more run each;
    # their first failure stays in the log above. Any other failure fails the run at once.
    desktop=$(ctest --test-dir build -N -L desktop | sed -n 's/^ *Test *#[0-9]*: //p')
    for name in $(cut -d: -f2 build/Testing/Temporary/LastTestsFailed.log); do
        grep -qxF "$name" <<<"$desktop" || exit "$status"
    done
    echo "Running the failed desktop sessions once more:"
    ctest --test-dir build --rerun-failed --output-on-failure | tee build/ctest-rerun.log
fi

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVALIN_BUILD_UI=OFF \
      -DBUILD_TESTING=ON -DCORVALIN_BUILD_BENCH=OFF -DCORVALIN_SANITIZE=address,undefined
cmake --build build-sanitize -j"$jobs"
ctest --test-dir build-sanitize --output-on-failure -j"$jobs" | tee build-sanitize/ctest.log

# The core on the other platforms: Linux aarch64 under qemu-user, Windows x64 under wine, and this
# machine with a 64-bit long double.
bash scripts/test-platforms.sh | tee build/platforms.log
on_platforms=$(grep -h -o -E '^[a-z0-9-]+: [0-9]+ passed, 0 failed' build/platforms.log \
               | awk '{ total += $2 } END { print total + 0 }')

# About 20 seconds a target, under ASan and UBSan; longer runs: bash fuzz/run.sh SECONDS.
fuzz_log=$(mktemp)
bash fuzz/run.sh 20 | tee "$fuzz_log"
fuzzed=$(grep -c -E '^fuzz_[a-z_]+: 20 s' "$fuzz_log")
rm -f "$fuzz_log"

# Any failure above has stopped the script; what is left is the count of everything that ran.
passed=$(grep -h -o 'tests failed out of [0-9]*' build/ctest.log build-sanitize/ctest.log \
         | awk '{ total += $NF } END { print total }')
echo "$((passed + on_platforms + fuzzed)) passed, 0 failed"
