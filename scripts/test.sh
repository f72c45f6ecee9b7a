#!/usr/bin/env bash
# Installs what is missing, builds every configuration and runs the whole
# suite: plain build (with every benchmark built and run once, briefly),
# ASan+UBSan, TSan (threaded tests), and each fuzzer for a few seconds. Prints the time of each phase; exits non-zero on any failure.
set -uo pipefail
cd "$(dirname "$0")/.."

phases=() started=$SECONDS
phase_start=$SECONDS
phase_end() { # name
  local t=$((SECONDS - phase_start))
  echo "== phase $1: ${t} s"
  phases+=("$(printf '%-24s %5d s' "$1" "$t")")
  phase_start=$SECONDS
}

bash scripts/install-deps.sh || exit 1
phase_end deps

jobs=$(nproc)
fuzz_seconds=${TH_FUZZ_SECONDS:-10}
passed=0 failed=0 status=0
mkdir -p build
fail_list=build/failed-tests.txt
: >"$fail_list"
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp

run_ctest() { # name builddir
  local log=$2/ctest.log
  (cd "$2" && ctest --output-on-failure --timeout 600 -j"$jobs") 2>&1 | tee "$log"
  local line
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1)
  if [ -z "$line" ]; then
    echo "== $1: ctest gave no summary"; echo "$1: ctest gave no summary" >>"$fail_list"; status=1; return
  fi
  local total fail
  total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
  fail=$(sed -E 's/.* ([0-9]+) tests failed.*/\1/' <<<"$line")
  passed=$((passed + total - fail)); failed=$((failed + fail))
  [ "$fail" -eq 0 ] || status=1
  # Kept for the end, where a reader of only the last lines still sees them.
  sed -n '/The following tests FAILED:/,/^Errors while running/p' "$log" | grep -E '^[[:space:]]+[0-9]+ - ' \
    | sed "s/^[[:space:]]*/$1: /" >>"$fail_list"
}

# Each tree builds only what it runs: the tests (with the programs they
# start), or the fuzzers.
build() { # builddir target cmake-args...
  local dir=$1 target=$2; shift 2
  local ok=0
  # Ninja for a new tree; a tree made earlier keeps its own generator.
  local gen=()
  [ -f "$dir/CMakeCache.txt" ] || gen=(-G Ninja)
  cmake -S . -B "$dir" "${gen[@]}" "$@" >/dev/null && cmake --build "$dir" -j"$jobs" --target "$target" || ok=1
  phase_end "build $(basename "$dir") ${target#th_}"
  [ $ok -eq 0 ] || { echo "== build of $dir failed"; echo "build of $dir failed" >>"$fail_list"; status=1; return 1; }
}

tree() { # name cmake-args...
  local name=$1; shift
  if build "build/$name" th_tests "$@"; then run_ctest "$name" "build/$name"; phase_end "test $name"; fi
}

# Line tables (-g1) are all a sanitizer report or a backtrace needs; full
# debug information would double the objects and the link time.
release=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
         -DTH_BENCH=ON)
tree release "${release[@]}"
# Every benchmark is built and run once with its shortest count, in
# namespaces of its own and on an X server of its own, so that none can rot
# and none measures nothing. Its figures are printed and not judged: timings
# taken on a shared machine mean nothing.
run_benchmarks() {
  local dir=build/release/bench ok=0 bad=0 b name rc
  for b in "$dir"/*/bench_*; do
    [ -f "$b" ] && [ -x "$b" ] || continue
    name=$(basename "$b")
    env -u DISPLAY timeout 300 build/release/tests/th_isolate "$b" --quick >"$dir/$name.log" 2>&1
    rc=$?
    grep -h 'ratio of medians' "$dir/$name.log" | sed "s/^/$name: /"
    if [ $rc -eq 0 ]; then
      echo "bench $name: ok"; ok=$((ok + 1))
    else
      echo "bench $name: FAILED (exit $rc), log $dir/$name.log (end):"; tail -n 20 "$dir/$name.log"
      echo "bench: $name" >>"$fail_list"; bad=$((bad + 1))
    fi
  done
  passed=$((passed + ok)); failed=$((failed + bad))
  [ "$bad" -eq 0 ] || status=1
}
if build build/release th_benchmarks "${release[@]}"; then run_benchmarks; phase_end "run benchmarks"; fi
tree asan -DCMAKE_BUILD_TYPE=Debug -DTH_SANITIZE=address -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1
tree tsan -DCMAKE_BUILD_TYPE=Debug -DTH_SANITIZE=thread -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1

# The fuzzers run side by side, one per core, each for fuzz_seconds.
fuzz_one() { # fuzzer binary (absolute)
  local f=$1 name corpus seeds
  name=$(basename "$f")
  corpus=$PWD/build/fuzz/corpus/$name
  mkdir -p "$corpus"
  seeds=$PWD/fuzz/$(basename "$(dirname "$f")")/corpus/$name
  # Absolute paths: some targets change the working directory.
  # -timeout: an input that hangs fails its fuzzer within a minute instead of holding the run.
  if "$f" -max_total_time="$fuzz_seconds" -timeout=60 -print_final_stats=0 "$corpus" $( [ -d "$seeds" ] && echo "$seeds" ) >build/fuzz/$name.log 2>&1; then
    echo "fuzz $name: ok"
  else
    echo "fuzz $name: FAILED"
  fi
}
export -f fuzz_one
export fuzz_seconds

if CC=clang CXX=clang++ build build/fuzz th_fuzzers -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 -DTH_FUZZ=ON -DTH_TESTS=OFF; then
  ls build/fuzz/fuzz/*/fuzz_* | while read -r f; do [ -f "$f" ] && [ -x "$f" ] && echo "$PWD/$f"; done \
    | xargs -r -P "$jobs" -I{} bash -c 'fuzz_one "$1"' _ {} >build/fuzz/results.txt
  sort build/fuzz/results.txt
  # The logs of failed targets, one after the other.
  sed -n 's/^fuzz \(.*\): FAILED$/\1/p' build/fuzz/results.txt | while read -r name; do
    echo "== fuzz $name log (end)"; tail -n 40 "build/fuzz/$name.log"
  done
  sed -n 's/^fuzz \(.*\): FAILED$/fuzz: \1/p' build/fuzz/results.txt >>"$fail_list"
  ok=$(grep -c ': ok$' build/fuzz/results.txt)
  bad=$(grep -c ': FAILED$' build/fuzz/results.txt)
  passed=$((passed + ok)); failed=$((failed + bad))
  [ "$bad" -eq 0 ] || status=1
  phase_end fuzz
fi

echo "== phase times"
printf '%s\n' "${phases[@]}"
echo "total                    $((SECONDS - started)) s"
if [ -s "$fail_list" ]; then echo "== what failed"; cat "$fail_list"; fi
echo "all: $passed passed, $failed failed"
exit $status
