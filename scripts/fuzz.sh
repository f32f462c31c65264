#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (tree build-fuzz) and runs them on
# their seed corpus in fuzz/corpus/:
#   scripts/fuzz.sh TARGET SECONDS   runs fuzz_TARGET for SECONDS
#   scripts/fuzz.sh all SECONDS      runs every target at once for SECONDS
# Targets: incoming contentjson ranges jid xml html service. New inputs go to a
# scratch folder; the seeds in the tree stay as they are. An input that
# fails is kept as build-fuzz/artifacts/TARGET-crash-... (rerun it with
# build-fuzz/bin/fuzz_TARGET FILE). Fails when any target fails.
set -euo pipefail
cd "$(dirname "$0")/.."
targets=(incoming contentjson ranges jid xml html service)
target=${1:?usage: scripts/fuzz.sh TARGET|all SECONDS}
seconds=${2:-30}
if [ "$target" = all ]; then
  run=("${targets[@]}")
else
  [[ " ${targets[*]} " == *" $target "* ]] || { echo "unknown target: $target (one of: ${targets[*]} all)" >&2; exit 2; }
  run=("$target")
fi

scripts/install-deps.sh
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPARLIX_FUZZ=ON \
  -DPARLIX_BUILD_TESTS=OFF -DPARLIX_BUILD_BENCH=OFF >/dev/null
programs=()
for t in "${run[@]}"; do programs+=("fuzz_$t"); done
cmake --build build-fuzz -j"${PARLIX_JOBS:-8}" --target "${programs[@]}"

mkdir -p build-fuzz/artifacts build-fuzz/logs
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
pids=()
for t in "${run[@]}"; do
  mkdir -p "$scratch/$t"
  build-fuzz/bin/fuzz_"$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="build-fuzz/artifacts/$t-" "$scratch/$t" "fuzz/corpus/$t" \
    >"build-fuzz/logs/$t.log" 2>&1 &
  pids+=($!)
done
failed=()
for i in "${!run[@]}"; do
  if wait "${pids[$i]}"; then
    echo "fuzz_${run[$i]}: clean, $(grep -o 'stat::number_of_executed_units: [0-9]*' "build-fuzz/logs/${run[$i]}.log" | grep -o '[0-9]*$') runs"
  else
    failed+=("${run[$i]}")
    echo "fuzz_${run[$i]}: FAILED (build-fuzz/logs/${run[$i]}.log)"
    grep -E "ERROR|runtime error|SUMMARY|Test unit written|found:" "build-fuzz/logs/${run[$i]}.log" | head -20 || true
  fi
done
[ ${#failed[@]} -eq 0 ]
