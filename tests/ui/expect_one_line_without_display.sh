#!/usr/bin/env bash
# Starts the program with no display at all, then with a display that cannot be opened: each time
# it must fail with exactly one line that says what it needs, and never abort.
set -uo pipefail
program=$1
failed=0

expect_one_line() {
    local what=$1; shift
    local output status
    output=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" timeout 30 "$program" 2>&1)
    status=$?
    if [[ $status -ne 1 || $(wc -l <<<"$output") -ne 1 || $output != "Corvalin needs a graphical display: "* ]]; then
        echo "FAIL ($what): exit code $status, output:"
        echo "$output"
        failed=1
    else
        echo "ok ($what): $output"
    fi
}

expect_one_line "no display named"
# A display number no X server here uses: named, but nothing answers.
expect_one_line "a display that cannot be opened" DISPLAY=unix:987654 XAUTHORITY=/nonexistent \
    QT_QPA_PLATFORM=xcb
exit $failed
