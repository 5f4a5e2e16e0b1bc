#!/usr/bin/env bash
# Builds every libFuzzer target with clang into build-fuzz/ and runs each for
# a short while from its committed seeds.
#   FUZZ_SECONDS=30 scripts/fuzz.sh [fuzzer names...]
# New inputs go to build-fuzz/corpus/<name>/, crashes to build-fuzz/crashes/;
# the committed seeds in <module>/fuzz_corpus/<name>/ are only read.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-30}
build=build-fuzz

bash scripts/setup.sh
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DVELA_FUZZ=ON -DVELA_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzzers -j 2

if (($# > 0)); then
  names=("$@")
else
  names=()
  for exe in "$build"/fuzz/*; do names+=("$(basename "$exe")"); done
fi

mkdir -p "$build/crashes"
failed=()
for name in "${names[@]}"; do
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  seeds=(*/fuzz_corpus/"$name")
  [[ -d ${seeds[0]} ]] || seeds=()
  echo "fuzz: $name for ${seconds}s"
  if ! "$build/fuzz/$name" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$build/crashes/$name-" "$corpus" "${seeds[@]}" \
      2>"$build/$name.log"; then
    failed+=("$name")
    tail -n 40 "$build/$name.log"
  else
    grep -E '^stat::(number_of_executed_units|new_units_added)' "$build/$name.log" || true
  fi
done

if ((${#failed[@]} > 0)); then
  echo "fuzz: FAILED ${failed[*]} (inputs in $build/crashes/)"
  exit 1
fi
echo "fuzz: all passed"
