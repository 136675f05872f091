#!/usr/bin/env bash
# Makes a few hundred listings from generated hosts with varied parameters
# and writes them (with their exit codes and standard error) into OUTDIR, so
# that two builds can be compared byte for byte:
#
#   tests/compare/listings.sh BUILD_A /tmp/a
#   tests/compare/listings.sh BUILD_B /tmp/b
#   diff -r /tmp/a /tmp/b && echo identical
#
# Every run is a batch run under a fixed date (libfaketime preloaded, so no
# run depends on what an earlier one left behind), headless (setsid, no
# standard input), from a scratch current directory.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "$1" && pwd)"
out="$2"
prog="$build/quillory"
mkhost="$build/quillory-mkhost"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
rm -rf "$out"
mkdir -p "$out"

faketime_lib=""
for f in /usr/lib/*/faketime/libfaketime.so.1 /usr/lib/faketime/libfaketime.so.1 /usr/lib64/faketime/libfaketime.so.1; do
  [ -f "$f" ] && { faketime_lib="$f"; break; }
done
[ -n "$faketime_lib" ] || { echo "listings.sh: libfaketime (package faketime) is needed" >&2; exit 2; }


# Hosts: generated with several seeds and shapes, plus the demo host.
hosts=()
i=0
for opts in "--areas 6 --files 40 --edf-share 0.5 --edf-lines 1-12 --seed 1" \
            "--areas 3 --files 200 --edf-share 0.9 --edf-lines 2-30 --seed 7" \
            "--areas 12 --files 15 --edf-share 0.2 --edf-lines 1-4 --seed 42 --date-order oldest" \
            "--areas 4 --files 60 --edf-share 0.4 --edf-lines 1-8 --seed 5 --edf-plain"; do
  i=$((i + 1))
  # shellcheck disable=SC2086
  "$mkhost" --generate $opts "$work/host$i" >/dev/null
  hosts+=("$work/host$i")
done
"$mkhost" --quiet "$root/demo/sample-host.txt" "$work/demo"
hosts+=("$work/demo")

home="$work/home"
mkdir -p "$home"
cp "$root"/demo/home/* "$home"/
# DEMO.CFG names the demo masks (saved by a first run, as make demo does).
(cd "$work" && QUILLORY_HOME="$home" QUILLORY_DRIVES="C=$work/demo" VUZIZ='C:\BBS' \
  setsid "$prog" -N:DEMO -W @/dev/null </dev/null >/dev/null 2>&1) || true

params=(
  ""
  "-1" "-B" "-Y" "-F" "-O" "-S" "-Z" "-U" "-D" "-E" "-R"
  "-1 -B -Y" "-S -Z -U -D" "-R -E -B" "50" "10 -Y" "#A" "#ABC -Y"
  "-W:20" "-W:0 -S -Z" "-W:60" "-U:=" "-U:42" "-U:5"
  "-R:D30" "-R:M6" "-R:Y1" "-R:-01/01/93" "-R:+12/31/93" "-R:-06/01/93 -R:+03/01/94 -R"
  "-E:abc" "-E:- " "-N:DEMO" "-N:DEMO -1 -R" "-N:DEMO -F" "-N:DEMO -O -Y"
)

n=0
for h in "${hosts[@]}"; do
  hn="$(basename "$h")"
  # Every area name of the host, for include and exclude runs.
  areas=$(find "$h" -iname '*.sl2' ! -iname 'config.sl2' ! -iname 'nodes.sl2' ! -iname 'filedir.sl2' -printf '%f\n' | sed 's/\.[sS][lL]2$//' | sort | head -3 | tr '\n' ' ')
  first=$(echo "$areas" | awk '{print $1}')
  second=$(echo "$areas" | awk '{print $2}')
  extra=("/$first" "-$first" "/$second /$first" "-$second -R" "/$first /$first")
  for p in "${params[@]}" "${extra[@]}"; do
    n=$((n + 1))
    cwd="$work/cwd$n"
    mkdir -p "$cwd"
    drive="C=$h"
    [ -d "$h/BBS" ] || drive="C=$h"
    set +e
    # shellcheck disable=SC2086
    (cd "$cwd" && QUILLORY_HOME="$home" QUILLORY_DRIVES="$drive" VUZIZ='C:\BBS' \
      setsid env LD_PRELOAD="$faketime_lib" FAKETIME='1994-04-02 12:00:00' "$prog" $p @OUT.TXT </dev/null >stdout 2>stderr)
    code=$?
    set -e
    tag="$(printf '%03d' "$n")-$hn"
    {
      echo "params: $p"
      echo "exit: $code"
      echo "--- stderr"
      cat "$cwd/stderr"
      echo "--- stdout"
      cat "$cwd/stdout"
    } >"$out/$tag.run"
    [ -f "$cwd/OUT.TXT" ] && cp "$cwd/OUT.TXT" "$out/$tag.txt"
    [ -f "$cwd/FILE_ID.DIZ" ] && cp "$cwd/FILE_ID.DIZ" "$out/$tag.diz"
    rm -rf "$cwd"
  done
  # One listing to standard output per host.
  n=$((n + 1))
  set +e
  (cd "$work" && QUILLORY_HOME="$home" QUILLORY_DRIVES="C=$h" VUZIZ='C:\BBS' \
    setsid env LD_PRELOAD="$faketime_lib" FAKETIME='1994-04-02 12:00:00' "$prog" 255 </dev/null >"$out/$(printf '%03d' "$n")-$hn.stdout" 2>/dev/null)
  set -e
done
# What no two runs share: the disk's free space and the clock's seconds.
for f in "$out"/*; do
  LC_ALL=C sed -i -E 's/(Disk free +: )[0-9.]+[kmg]/\1N/; s/[0-9]{1,2}:[0-9]{2}:[0-9]{2} [AP]M/HH:MM:SS/g' "$f"
done
echo "$n listings in $out" >&2
