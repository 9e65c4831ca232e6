#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) and
# runs each for SECONDS (20 when not given), as many at once as there are processors, at the lowest
# CPU priority.
#
#   fuzz/run.sh [SECONDS] [TARGET...]       every target, or the ones named
#
# Each run starts from the committed seeds in fuzz/corpus/<target> and keeps what it learns in
# <build>/corpus/<target>, so repeated runs go on where the last one stopped. <build> is build-fuzz,
# or $CORVALIN_FUZZ_BUILD_DIR. A crash, a broken property or a slow input stops that target, saves
# the input as <build>/artifacts/<target>/crash-* (or timeout-*, oom-*), and fails the script.
#
# Longer runs, e.g. ten minutes for the calculator:   fuzz/run.sh 600 fuzz_calculator
# More libFuzzer flags for every target:              CORVALIN_FUZZ_FLAGS=-use_value_profile=1 \
#                                                       fuzz/run.sh 600
# Replay one saved input:                             build-fuzz/fuzz/<target> <file>
# Minimise an input that fails:                       build-fuzz/fuzz/<target> -minimize_crash=1 \
#                                                       -runs=100000 <file>
# Fold what a long run learned into a small corpus:   build-fuzz/fuzz/<target> -merge=1 <new dir> \
#                                                       build-fuzz/corpus/<target>
# Keep the committed seeds few and meaningful; a minimised failing input goes into fuzz/corpus/<target>
# as a regression seed, named after what it shows.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-20}
shift || true
build=${CORVALIN_FUZZ_BUILD_DIR:-build-fuzz}
read -r -a extra_flags <<<"${CORVALIN_FUZZ_FLAGS:-}"
all_targets=(fuzz_filter fuzz_text_to_number fuzz_number_to_text fuzz_calculator fuzz_rate_file fuzz_pasted_amount)
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=("${all_targets[@]}")

bash scripts/install-deps.sh

CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVALIN_BUILD_UI=OFF \
    -DBUILD_TESTING=OFF -DCORVALIN_BUILD_BENCH=OFF -DCORVALIN_BUILD_FUZZ=ON >/dev/null
nice -n 19 cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

# What each target reads: the filter looks at 30 characters; a double is 8 bytes; the rest get room
# for long texts and scripts, and the rate file for more than its 5132-digit limit.
options_for() {
    case "$1" in
        fuzz_filter) echo "-max_len=64 -dict=fuzz/numbers.dict" ;;
        fuzz_text_to_number) echo "-max_len=4096 -dict=fuzz/numbers.dict" ;;
        fuzz_number_to_text) echo "-max_len=8" ;;
        fuzz_calculator) echo "-max_len=512 -dict=fuzz/events.dict" ;;
        fuzz_rate_file) echo "-max_len=8192 -dict=fuzz/numbers.dict" ;;
        fuzz_pasted_amount) echo "-max_len=128 -dict=fuzz/pastes.dict" ;;
        *) echo "" ;;
    esac
}

# One target's run; its line of the summary goes to <build>/logs/<target>.result.
run_target() {
    local target=$1
    local corpus="$build/corpus/$target" artifacts="$build/artifacts/$target"
    local log="$build/logs/$target.log" result="$build/logs/$target.result"
    mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
    # shellcheck disable=SC2046  # the options are words by design
    if nice -n 19 "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$artifacts/" $(options_for "$target") ${extra_flags[@]+"${extra_flags[@]}"} \
        "$corpus" "fuzz/corpus/$target" >"$log" 2>&1; then
        echo "$target: ${seconds} s, $(grep -E '^#[0-9]+.*cov:' "$log" | tail -1 | grep -oE 'cov: [0-9]+ ft: [0-9]+ corp: [0-9]+/[0-9a-zA-Z]+')" >"$result"
    else
        { echo "$target: FAILED, see $log"; tail -40 "$log"; } >"$result"
    fi
}

# As many targets at once as there are processors: each runs on one, and the whole run takes a
# share of the time one after another would.
running=0
for target in "${targets[@]}"; do
    run_target "$target" &
    running=$((running + 1))
    if [[ $running -ge $(nproc) ]]; then
        wait -n
        running=$((running - 1))
    fi
done
wait

failed=()
for target in "${targets[@]}"; do
    cat "$build/logs/$target.result"
    grep -q "^$target: FAILED" "$build/logs/$target.result" && failed+=("$target")
done

if [[ ${#failed[@]} -gt 0 ]]; then
    echo "fuzzing failed: ${failed[*]}"
    exit 1
fi
