#!/usr/bin/env bash
# Starts the program with no display at all, with displays that cannot be opened and with a platform
# plugin that is not there: each time it must fail with exactly one line that says what it needs and
# names the cause Qt gave, and never abort.
set -uo pipefail
program=$1
failed=0

runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT

# The program, run with the environment's settings given, must fail with exactly `line`.
expect_line() {
    local what=$1 line=$2; shift 2
    local output status
    output=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u LANGUAGE -u LC_ALL \
        -u LC_MESSAGES -u LANG XDG_RUNTIME_DIR="$runtime" "$@" timeout 30 "$program" 2>&1)
    status=$?
    if [[ $status -ne 1 || $(wc -l <<<"$output") -ne 1 || $output != "$line" ]]; then
        echo "FAIL ($what): exit code $status, output:"
        echo "$output"
        failed=1
    else
        echo "ok ($what): $output"
    fi
}

expect_one_line() {
    local what=$1 cause=$2; shift 2
    expect_line "$what" "Corvalin needs a graphical display: $cause" "$@"
}

expect_one_line "no display named" "neither DISPLAY nor WAYLAND_DISPLAY is set."
# A display number no X server here uses: named, but nothing answers.
expect_one_line "an X display that cannot be opened" \
    'the X display "unix:987654" cannot be opened.' \
    DISPLAY=unix:987654 XAUTHORITY=/nonexistent QT_QPA_PLATFORM=xcb
expect_one_line "a Wayland display that cannot be opened" \
    'the Wayland display "corvalin-none" cannot be opened (No such file or directory).' \
    WAYLAND_DISPLAY=corvalin-none QT_QPA_PLATFORM=wayland
# Where both are named, Qt tries Wayland first and then X: both causes are given.
expect_one_line "neither display can be opened" \
    'the Wayland display "corvalin-none" cannot be opened (No such file or directory); the X display "unix:987654" cannot be opened.' \
    WAYLAND_DISPLAY=corvalin-none DISPLAY=unix:987654 XAUTHORITY=/nonexistent
# A platform whose plugin is not installed, as Wayland is without qt6-wayland.
expect_one_line "a platform plugin that is not installed" \
    'the Qt platform plugin "corvalin-none" is not installed.' \
    QT_QPA_PLATFORM=corvalin-none DISPLAY=:0
# In the user's language, the causes too.
expect_line "in German" \
    "Corvalin braucht eine grafische Anzeige: weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt." \
    LANGUAGE=de
expect_line "in German, a platform plugin that is not installed" \
    'Corvalin braucht eine grafische Anzeige: das Qt-Plattform-Plugin „corvalin-none“ ist nicht installiert.' \
    LANGUAGE=de QT_QPA_PLATFORM=corvalin-none DISPLAY=:0
exit $failed
