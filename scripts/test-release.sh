#!/usr/bin/env bash
# Builds the whole project as a plain Release tree in build-release with
# -Wall -Wextra -Werror and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DPARLIX_WERROR=ON >/dev/null
cmake --build build-release -j"$(nproc)"
cd build-release
ctest --output-on-failure -j"$(nproc)" "$@"
