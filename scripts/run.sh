#!/usr/bin/env bash
# Builds Corvalin and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh run
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DCORVALIN_BUILD_UI=ON >/dev/null
cmake --build build --target corvalin -j"$(nproc)"
# Without a display the program says so in one line itself.
exec build/ui/corvalin
