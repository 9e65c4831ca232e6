#!/usr/bin/env bash
# How many one-line faults of the calculation core do its tests catch?
#
#   bash scripts/mutants.sh [N] [SEED]      N random changes (60 when not given); SEED repeats a draw
#   bash scripts/mutants.sh N SEED --only 'RateFile|ReplaceFile'    from those files of calc/ only
#
# Draws N random one-line changes of calc/ (a comparison flipped, a constant off by one, a
# statement dropped, an operator swapped, a condition negated, ...), builds each in build-mutants/
# (the core and its tests only, incrementally), runs the core's tests with a time limit, and
# prints the changes the tests did not catch and the share caught among those that compile.
# Changes that can't alter what the program does are listed, with the reason, in
# scripts/mutants-equivalent.txt and named as such. Each changed file is put back after its run,
# also on Ctrl-C. Not part of the test command: about half a minute a change on two cores.
set -euo pipefail
cd "$(dirname "$0")/.."
exec python3 scripts/mutants.py "$@"
