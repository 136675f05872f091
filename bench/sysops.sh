#!/bin/sh
# What sysops get: each listing beside the strict floor and beside its own
# run without helper threads (--threads=0), under the constraints of the
# machines a host runs on, wall and CPU time.
#
# The strict floor (bench/floor.c, built here): one process that reads every
# host file once in 256 KB reads and writes as many bytes as the listing in
# 512 KB writes, to a file or to standard output as the listing went; for
# the archive (--zip) also `gzip -1` of the listing.
#
# Where (BENCH_WHERE): all (every core), one (taskset -c 0), two (taskset
# -c 0,1), quota (a cgroup with a CPU quota of one CPU; left out with a note
# where the machine gives none) and busy (a busy loop on every core beside
# the runs).
# Hosts (BENCH_SIZES): medium 50 x 2,000, twenty 20 x 10,000, huge 1 x 200,000
# and many 1,000 x 50, a third of the files with descriptions; and the
# FILES.BBS trees bbsmedium 50 x 2,000 and bbshuge 1 x 200,000 (listed with
# --files-bbs; their floor reads the catalogues and stats the other files).
# Forms (BENCH_FORMS): text, date (-R), utf8, html, json, atom, stdout (the
# text listing to standard output into a file) and zip (--zip).
# Every core runs every host and form; the other constraints the hosts of
# BENCH_WHERE_SIZES (medium twenty) and forms of BENCH_WHERE_FORMS (text json
# stdout zip).
#
# bench/rounds.py runs the floor, the listing, the listing with --threads=0
# (and BENCH_BEFORE, another build's program, when given) in turn, one
# warm-up round and BENCH_ROUNDS (5) rounds, waiting for each (wait4); a
# figure is the median of the round-by-round ratios to the floor. CPU is
# user + system time of every thread.
#
# Goals (marked, exit code 1 when one is missed): wall within 1.5x the floor
# everywhere ("!"), CPU within 2x the floor's on every core ("!"), never
# slower than the run with --threads=0 (more than 5 % slower, the noise of a
# shared machine: "<").
# Usage: bench/sysops.sh [BUILD_DIR]
set -eu
. "$(cd "$(dirname "$0")" && pwd)/common.sh"
rounds=${BENCH_ROUNDS:-5}
sizes=${BENCH_SIZES:-"medium twenty huge many bbsmedium bbshuge"}
forms=${BENCH_FORMS:-"text date utf8 html json atom stdout zip"}
wheres=${BENCH_WHERE:-"all one two quota busy"}
where_sizes=${BENCH_WHERE_SIZES:-"medium twenty"}
where_forms=${BENCH_WHERE_FORMS:-"text json stdout zip"}
before=${BENCH_BEFORE:-}
command -v python3 >/dev/null || { echo "python3 is needed for the benchmarks" >&2; exit 2; }
command -v cc >/dev/null || { echo "a C compiler (cc) is needed for the floor" >&2; exit 2; }

work=$build/bench-sysops
rm -rf "$work"
mkdir -p "$work" "$hosts"
floor=$work/floor
cc -O2 -o "$floor" "$here/floor.c"
results=$work/results
: >"$results"

# The quota's cgroup: v2 where the cpu controller is there, else v1's. One
# CPU in periods of 10 ms: with the usual 100 ms a run of a few tens of
# milliseconds is either never held back or held back for most of a period,
# by chance.
quota_dir=
make_quota() {
  if [ -w /sys/fs/cgroup/cgroup.subtree_control ] && grep -qw cpu /sys/fs/cgroup/cgroup.controllers 2>/dev/null; then
    d=/sys/fs/cgroup/quillory-bench-$$
    mkdir "$d" 2>/dev/null && echo "10000 10000" >"$d/cpu.max" 2>/dev/null && quota_dir=$d && return 0
  fi
  if [ -d /sys/fs/cgroup/cpu ] && [ -w /sys/fs/cgroup/cpu ]; then
    d=/sys/fs/cgroup/cpu/quillory-bench-$$
    mkdir "$d" 2>/dev/null && echo 10000 >"$d/cpu.cfs_period_us" && echo 10000 >"$d/cpu.cfs_quota_us" && quota_dir=$d &&
      return 0
  fi
  return 1
}
busy_pids=
start_busy() {
  n=$(nproc)
  while [ "$n" -gt 0 ]; do
    sh -c 'while :; do :; done' &
    busy_pids="$busy_pids $!"
    n=$((n - 1))
  done
}
stop_busy() {
  for p in $busy_pids; do kill "$p" 2>/dev/null || true; done
  for p in $busy_pids; do wait "$p" 2>/dev/null || true; done
  busy_pids=
}
cleanup() {
  stop_busy
  if [ -n "$quota_dir" ]; then rmdir "$quota_dir" 2>/dev/null || true; fi
}
trap cleanup EXIT INT TERM

env_of() { printf "cd '%s' && export QUILLORY_HOME='%s/' %s" "$work" "$work" "$(source_of "$1")"; }
opt_of() {
  case $1 in
    text | stdout) echo "" ;;
    date) echo "-R" ;;
    utf8) echo "--charset=utf-8" ;;
    html) echo "--format=html" ;;
    json) echo "--format=json" ;;
    atom) echo "--format=atom" ;;
    zip) echo "--zip" ;;
  esac
}

# One cell: the figures of the listing, its --threads=0 run (and the other
# build's) against the floor, into $results.
cell() {
  where=$1 size=$2 form=$3
  host=$hosts/$size
  prefix=$(env_of "$host")
  opt=$(opt_of "$form")
  case $where in
    one) run="taskset -c 0 " ;;
    two) run="taskset -c 0,1 " ;;
    quota) run="echo \$\$ >'$quota_dir/cgroup.procs' && exec " ;;
    *) run="exec " ;;
  esac
  tree=
  is_tree "$host" && tree=" --files-bbs"
  rm -f "$work/OUT.TXT" "$work/OUT.ZIP"
  sh -c "$prefix && exec '$prog' 255 $opt @OUT.TXT </dev/null >/dev/null 2>'$work/stderr'" || {
    echo "listing failed ($size $form):" >&2
    cat "$work/stderr" >&2
    exit 2
  }
  bytes=$(wc -c <"$work/OUT.TXT")
  extra=
  if [ "$form" = zip ]; then
    mv "$work/OUT.TXT" "$work/PLAIN.TXT"
    extra=" && gzip -1 -c '$work/PLAIN.TXT' >'$work/FLOOR.GZ'"
  fi
  if [ "$form" = stdout ]; then
    out=">'$work/OUT.TXT'"
    floor_cmd="$prefix && ${run}'$floor' '$host' - $bytes$tree >'$work/FLOOR.TXT'"
  else
    out="@OUT.TXT >/dev/null"
    floor_cmd="$prefix && ${run}sh -c \"'$floor' '$host' '$work/FLOOR.TXT' $bytes$tree$extra\""
  fi
  set -- "floor=$floor_cmd" \
    "on=$prefix && ${run}'$prog' 255 $opt $out 2>/dev/null </dev/null" \
    "off=$prefix && ${run}'$prog' --threads=0 255 $opt $out 2>/dev/null </dev/null"
  [ -n "$before" ] && set -- "$@" "before=$prefix && ${run}'$before' 255 $opt $out 2>/dev/null </dev/null"
  figures=$(python3 "$here/rounds.py" "$rounds" "$@") || exit 2
  echo "$figures" | awk -v w="$where" -v s="$size" -v f="$form" '
    { wall[$1] = $4; cpu[$1] = $5; off[$1] = $6 }
    END { printf "%s %s %s %s %s %s %s %s %s %s\n", w, s, f, wall["on"], cpu["on"], wall["off"], cpu["off"], off["on"],
          ("before" in wall) ? wall["before"] : "-", ("before" in cpu) ? cpu["before"] : "-" }' >>"$results"
  tail -n 1 "$results"
}

for size in $sizes; do
  make_host "$size"
  warm_host "$hosts/$size"  # warm the cache
done
echo "where size form wall_x cpu_x off_wall_x off_cpu_x on/off before_wall_x before_cpu_x"
for where in $wheres; do
  these_sizes=$sizes these_forms=$forms
  [ "$where" = all ] || { these_sizes=$where_sizes these_forms=$where_forms; }
  case $where in
    quota) make_quota || { echo "quota: no cgroup with a CPU quota can be made here: left out"; continue; } ;;
    busy) start_busy ;;
  esac
  for size in $these_sizes; do
    case " $sizes " in *" $size "*) ;; *) continue ;; esac
    for form in $these_forms; do cell "$where" "$size" "$form"; done
  done
  [ "$where" = busy ] && stop_busy
done
rm -f "$work/FLOOR.TXT" "$work/FLOOR.GZ" "$work/PLAIN.TXT" "$work/OUT.TXT" "$work/OUT.ZIP"

# The goals.
status=0
echo
echo "medians of $rounds rounds; x the strict floor; off: --threads=0; on/off: wall of the two in the same rounds"
awk '
  { mark = ""
    if ($4 > 1.5) mark = mark "!wall"
    if ($1 == "all" && $5 > 2) mark = mark "!cpu"
    if ($8 > 1.05) mark = mark "<off"
    if (mark != "") missed = 1
    printf "%-6s %-7s %-7s wall %6.2fx cpu %6.2fx | off wall %6.2fx cpu %6.2fx | on/off %5.2f | before %s %s %s\n",
      $1, $2, $3, $4, $5, $6, $7, $8, $9, $10, mark }
  END { exit missed }' "$results" || status=1
echo "raw figures (where size form wall_x cpu_x off_wall_x off_cpu_x on/off before_wall_x before_cpu_x) in $results"
[ $status -eq 0 ] && echo "all goals met" || echo "goals missed (marked)"
exit $status
