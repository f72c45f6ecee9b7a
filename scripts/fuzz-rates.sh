#!/usr/bin/env bash
# Measures every fuzzer of an existing build/fuzz tree: each runs for SECONDS
# on a fresh copy of its seeds, JOBS at a time, and prints its inputs per
# second and inputs run, then the slowest. Works in a temporary folder under
# /tmp, removed at the end; keeps each run's log as build/fuzz/rates/NAME.log.
#   scripts/fuzz-rates.sh [SECONDS (20)] [JOBS (nproc)] [NAME-FILTER]
# Run it under taskset to keep it off cores another job uses.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
jobs=${2:-$(nproc)}   # nproc counts the cores taskset allows
filter=${3:-}
root=$PWD
[ -d build/fuzz/fuzz ] || { echo "no fuzz tree: build build/fuzz first (see scripts/test.sh)" >&2; exit 1; }
work=$(mktemp -d /tmp/fuzz-rates.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p build/fuzz/rates

rate_one() { # fuzzer binary (absolute)
  local f=$1 name seeds out
  name=$(basename "$f")
  seeds=$root/fuzz/$(basename "$(dirname "$f")")/corpus/$name
  out=$work/$name
  mkdir -p "$out/corpus"
  [ -d "$seeds" ] && cp -r "$seeds"/. "$out/corpus/"
  # The corpus as an absolute path: the board fuzzers change their folder.
  local units rate status=ok
  (cd "$out" && "$f" -max_total_time="$seconds" -print_final_stats=1 "$out/corpus" >"$out/log" 2>&1) || status=FAILED
  units=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/log" | tail -n 1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$out/log" | tail -n 1)
  grep -q -E '^==[0-9]+== ?ERROR|^SUMMARY: ' "$out/log" && status=FAILED
  cp "$out/log" "$root/build/fuzz/rates/$name.log"
  printf '%s %s %s %s\n' "${rate:-0}" "${units:-0}" "$name" "$status"
}
export -f rate_one
export seconds root work

ls build/fuzz/fuzz/*/fuzz_* 2>/dev/null | while read -r f; do
  if [ -f "$f" ] && [ -x "$f" ] && [[ $(basename "$f") == *"$filter"* ]]; then echo "$root/$f"; fi
done | xargs -r -P "$jobs" -I{} bash -c 'rate_one "$1"' _ {} >"$work/results"

[ -s "$work/results" ] || { echo "no fuzzers found" >&2; exit 1; }
printf '%-26s %10s %14s\n' target exec/s units
sort -k3 "$work/results" | while read -r rate units name status; do
  printf '%-26s %10s %14s%s\n' "$name" "$rate" "$units" "$([ "$status" = ok ] || echo "  $status")"
done
sort -n "$work/results" | head -n 1 | while read -r rate units name status; do
  echo "slowest: $name $rate exec/s"
done
