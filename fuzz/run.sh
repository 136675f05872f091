#!/bin/sh
# Builds the libFuzzer targets in build-fuzz (clang, ASan + UBSan) and runs
# them in parallel, FUZZ_SECONDS each (60). Each target starts from its
# committed seeds (fuzz/corpus/<target>) and keeps what it finds in
# build-fuzz/corpus/<target>; crashes, leaks, sanitizer reports and inputs
# slower than one second land in build-fuzz/artifacts/<target>/ and make
# the script exit non-zero, and so does a single allocation above
# FUZZ_MALLOC_MB (64: the program stays under 16 MB on real hosts).
# Usage: fuzz/run.sh [TARGET...]
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
out=${FUZZ_BUILD:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-60}
cxx=${FUZZ_CXX:-clang++-14}
jobs=$(nproc 2>/dev/null || echo 2)
targets=${*:-"hostconfig filedir areadb edf settings masks cmdline filesbbs"}

command -v "$cxx" >/dev/null 2>&1 || { echo "$cxx is needed: apt-get install clang-14" >&2; exit 2; }
if [ ! -f "$out/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$out" -DCMAKE_CXX_COMPILER="$cxx" -DQUILLORY_FUZZ=ON -DQUILLORY_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 2
fi
cmake --build "$out" -j "$jobs" --target fuzzers >/dev/null || { echo "fuzz build failed" >&2; exit 2; }

mkdir -p "$out/logs"
for t in $targets; do
  mkdir -p "$out/corpus/$t" "$out/artifacts/$t"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$out/fuzz_$t" -max_total_time="$seconds" -timeout=1 -rss_limit_mb=2048 -malloc_limit_mb="${FUZZ_MALLOC_MB:-64}" -print_final_stats=1 \
    -artifact_prefix="$out/artifacts/$t/" "$out/corpus/$t" "$here/corpus/$t" >"$out/logs/$t.log" 2>&1 &
  echo "$!" >"$out/logs/$t.pid"
done

status=0
printf '%-11s %8s %10s %6s %s\n' target seconds runs cov result
for t in $targets; do
  wait "$(cat "$out/logs/$t.pid")"
  rc=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/logs/$t.log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$out/logs/$t.log" | tail -1 | cut -d' ' -f2)
  took=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$out/logs/$t.log" | tail -1)
  if [ "$rc" -eq 0 ]; then result=ok; else result="FAILED (rc $rc, see $out/logs/$t.log)"; status=1; fi
  printf '%-11s %8s %10s %6s %s\n' "$t" "${took:-?}" "${runs:-?}" "${cov:-?}" "$result"
done
exit $status
