#!/usr/bin/env bash
# Installs what is missing, builds, and plays the conversation scenario to the
# plug-in in the demo host. Extra arguments go to the demo host.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPARLIX_BUILD_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target parlix-demo-host Parlix
exec build/bin/parlix-demo-host "$@"
