#!/bin/sh
# Rebuilds the seed corpora under fuzz/corpus/<target>/ from a small host
# made by the host builder (fuzz/seeds/small-host.txt); the hand-made mask
# and command-line seeds in fuzz/corpus/masks and fuzz/corpus/cmdline stay.
# Usage: fuzz/make-seeds.sh [BUILD_DIR]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
mkhost=$build/quillory-mkhost
prog=$build/quillory
[ -x "$mkhost" ] && [ -x "$prog" ] || { echo "build first: make build" >&2; exit 2; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
corpus=$here/corpus
# The mask and command-line seeds are written by hand and live only in the
# corpus; the host-file seeds are made afresh.
for t in hostconfig filedir areadb edf settings; do rm -rf "${corpus:?}/$t"; mkdir -p "$corpus/$t"; done

"$mkhost" --quiet "$here/seeds/small-host.txt" "$tmp/host"
"$mkhost" --quiet "$here/seeds/plain-host.txt" "$tmp/plain"
data=$tmp/host/BBS/DATA
le32() { printf "$(printf '\\%03o\\%03o\\%03o\\%03o' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)))"; }

cp "$tmp/host/BBS/CONFIG.SL2" "$corpus/hostconfig/config-2nodes"
cp "$tmp/plain/BBS/CONFIG.SL2" "$corpus/hostconfig/config-1node"
cp "$data/FILEDIR.SL2" "$corpus/filedir/filedir-3areas"
cp "$tmp/plain/BBS/DATA/FILEDIR.SL2" "$corpus/filedir/filedir-plain"
for dir in "$data" "$tmp/plain/BBS/DATA"; do
  for sl2 in "$dir"/*.SL2; do
    name=$(basename "$sl2" .SL2)
    case $name in FILEDIR|NODES) continue ;; esac
    edf=$dir/$name.EDF
    tag=$(basename "$(dirname "$(dirname "$dir")")")-$name
    { le32 "$(wc -c < "$sl2")"; cat "$sl2"; [ -f "$edf" ] && cat "$edf"; } > "$corpus/areadb/$tag"
    if [ -f "$edf" ] && [ "$(wc -c < "$edf")" -gt 140 ]; then
      { le32 1; cat "$edf"; } > "$corpus/edf/$tag-1"
      { le32 2; cat "$edf"; } > "$corpus/edf/$tag-2"
    fi
  done
done

# File sets: saved by the program itself with a few options, each followed
# by one file record of the small host (record 1 of UPLOADS.SL2).
record() { dd if="$data/UPLOADS.SL2" bs=1 skip=$((268 + $1 * 256)) count=256 2>/dev/null; }
i=0
for opts in "-W" "-W -1 -B -E -R -W:20 -U:45" "-W -S -Z -U -D -W:75 -E:ABC" "-W -O -F -Y -U:1"; do
  i=$((i + 1))
  mkdir -p "$tmp/home$i"
  # shellcheck disable=SC2086
  (cd "$tmp/home$i" && QUILLORY_HOME="$tmp/home$i" QUILLORY_DRIVES="C=$tmp/host" VUZIZ='C:\BBS' \
    "$prog" $opts @OUT.TXT </dev/null >/dev/null 2>&1) || true
  { cat "$tmp/home$i/Quillory.CFG"; record $((i % 3)); } > "$corpus/settings/fileset-$i"
done

echo "seeds written under $corpus"
