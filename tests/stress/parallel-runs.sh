#!/usr/bin/env bash
# Many runs at once, each writing the same listing: LOOPS loops (default 8)
# of RUNS runs each (default 2500), every loop with its own current and
# program directory, all writing ONE listing in a shared directory, as the
# nodes of a host do each night. Each run sweeps the abandoned temporaries
# of that directory at its start while the others make theirs; a run that
# loses its temporary, or any run that fails, counts as a failure, and the
# listing must be whole at the end.
#
#   tests/stress/parallel-runs.sh BUILD [RUNS] [LOOPS]
#
# Long (minutes): not part of `make test`.
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
runs="${2:-2500}"
loops="${3:-8}"
prog="$build/quillory"
mkhost="$build/quillory-mkhost"
[ -x "$prog" ] && [ -x "$mkhost" ] || { echo "parallel-runs.sh: build first (make build)" >&2; exit 2; }

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cat > "$scratch/host.txt" <<'HOST'
dospaths C:\BBS
config nodes=8
area UPLOADS title="New uploads"
file ALPHA.ZIP size=10k date=93-01-01 desc="alpha"
  edf "first line of alpha"
file BETA.ZIP size=20k date=93-02-01 desc="beta"
area UTILS title="Utilities"
file PKZIP.EXE size=40k date=93-04-01 desc="zip"
HOST
mkdir -p "$scratch/host" "$scratch/srv"
"$mkhost" "$scratch/host.txt" "$scratch/host/" >/dev/null

export VUZIZ='C:\BBS' QUILLORY_DRIVES="C=$scratch/host"
output="$scratch/srv/ALL.TXT"

loop() {
  local n=$1 failed=0 i
  mkdir -p "$scratch/home$n" "$scratch/work$n"
  cd "$scratch/work$n"
  for ((i = 0; i < runs; i++)); do
    if ! QUILLORY_HOME="$scratch/home$n/" "$prog" 255 "@$output" >/dev/null 2>>"$scratch/errors$n"; then
      failed=$((failed + 1))
    fi
  done
  echo "$failed" > "$scratch/failed$n"
}

start=$(date +%s)
for ((n = 0; n < loops; n++)); do loop "$n" & done
wait
seconds=$(( $(date +%s) - start ))

failures=0
for ((n = 0; n < loops; n++)); do failures=$((failures + $(cat "$scratch/failed$n"))); done
whole=yes
grep -q "PKZIP.EXE" "$output" && grep -q "ALPHA.ZIP" "$output" || whole=no
left=$(find "$scratch" -name '*.QTMP-*' | wc -l)
echo "runs: $((runs * loops)) in $loops loops, $seconds s; failures: $failures; listing whole: $whole; temporaries left: $left"
if [ "$failures" -ne 0 ]; then
  cat "$scratch"/errors* | sort | uniq -c | sort -rn | head -5
fi
[ "$failures" -eq 0 ] && [ "$whole" = yes ] && [ "$left" -eq 0 ]
