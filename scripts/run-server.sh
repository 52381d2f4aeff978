#!/usr/bin/env bash
# Builds the server and runs it on the embedded default database (SQLite,
# a file in the working folder). Extra arguments go to weekly-report.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ROOT"
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target weekly-report
exec build/weekly-report "$@"
