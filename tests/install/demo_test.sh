#!/usr/bin/env bash
# make demo ends with what a newcomer types to go on: three export lines
# and the command that lists the demo host again. Those lines, run in a
# shell of their own with nothing else set, must list it again.
#   tests/install/demo_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
src="$(cd "$2" && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "demo test: $*" >&2; exit 1; }
# The demo makes its host beside the programs: here, not in the build tree.
mkdir "$tmp/bin"
ln -s "$build/quillory" "$build/quillory-mkhost" "$tmp/bin/"
bash "$src/scripts/demo.sh" "$tmp/bin" >"$tmp/demo.out" 2>"$tmp/demo.err" || fail "demo failed: $(cat "$tmp/demo.err")"
tail -n 4 "$tmp/demo.out" >"$tmp/goon.sh"
mapfile -t lines <"$tmp/goon.sh"
for i in 0 1 2; do
  [[ ${lines[$i]} == export\ * ]] || fail "line $((i + 1)) of the last four is no export line: ${lines[$i]}"
done
for var in QUILLORY_HOME QUILLORY_DRIVES VUZIZ; do
  grep -q "^export $var=" "$tmp/goon.sh" || fail "no export of $var: $(cat "$tmp/goon.sh")"
done
[[ ${lines[3]} == cd\ * ]] || fail "the last line is no command that lists the host: ${lines[3]}"
listing="$tmp/bin/demo-out/ALLFILES.TXT"
cp "$listing" "$tmp/first.txt"
rm "$listing"
env -i PATH="$PATH" HOME="$tmp" bash "$tmp/goon.sh" >"$tmp/again.out" 2>"$tmp/again.err" ||
  fail "the printed lines failed: $(cat "$tmp/again.err")"
[ -s "$tmp/again.err" ] && fail "the printed lines warned: $(cat "$tmp/again.err")"
[ -f "$listing" ] || fail "the printed lines wrote no $listing"
# The masks show the time: the two listings agree but for the lines that do.
grep -q "NEWTERM3.ZIP" "$listing" || fail "the listing made again lacks the demo's files"
[ "$(wc -l <"$listing")" = "$(wc -l <"$tmp/first.txt")" ] || fail "the listing made again differs from the demo's"
echo "demo test: the demo's last lines list the demo host again"
