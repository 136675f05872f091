#!/usr/bin/env bash
# make demo: builds the sample host, runs one unattended listing on it and
# shows the listing.
#   scripts/demo.sh BUILD_DIR
# BUILD_DIR holds quillory and quillory-mkhost (make build); the host, the
# program's home (file set and masks) and the listing are made inside it.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-build}" && pwd)"
for tool in quillory quillory-mkhost; do
  if [ ! -x "$build/$tool" ]; then
    echo "demo: $build/$tool is missing; run make build first" >&2
    exit 1
  fi
done

host="$build/demo-host"
home="$build/demo-home"
out="$build/demo-out"
rm -rf "$host" "$home" "$out"
mkdir -p "$home" "$out"

"$build/quillory-mkhost" --quiet "$root/demo/sample-host.txt" "$host"
cp "$root"/demo/home/* "$home"/

export QUILLORY_HOME="$home"
export QUILLORY_DRIVES="C=$host"
export VUZIZ='C:\BBS'
listing="$out/ALLFILES.TXT"

# Run from the output directory: FILE_ID.DIZ and the spill file go to the
# current directory. The first run also saves the file set DEMO.CFG (-W),
# whose masks are DEMO.MSK, DEMO.HDR, DEMO.FTN and DEMO.DIZ.
cd "$out"
"$build/quillory" -N:DEMO -W "@$listing"
"$build/quillory" -N:DEMO --zip "@$listing"
# The same listing for a terminal or a web site, and for other programs.
"$build/quillory" -N:DEMO --charset=utf-8 --newline=lf "@$out/ALLFILES.UTF"
"$build/quillory" -N:DEMO --format=html "@$out/ALLFILES.HTM"
"$build/quillory" -N:DEMO --format=json --newline=lf "@$out/ALLFILES.JSN"
# The newest files as an Atom feed that links into the HTML page.
"$build/quillory" -N:DEMO --format=atom --newline=lf --feed-entries=20 --base-url=https://bbs.example.org/ALLFILES.HTM "@$out/NEWFILES.XML"

# The same board as download directories that keep their catalogues in
# FILES.BBS (as other board programs do), with headings and an offline file
# among the entries, listed by the same file set: no host files needed.
tree="$build/demo-files-bbs"
rm -rf "$tree"
"$build/quillory-mkhost" --quiet --files-bbs=counters,listers,headings "$root/demo/sample-host.txt" "$tree"
(cd "$tree" && "$build/quillory" -N:DEMO --files-bbs="$tree/AREAS.TXT" --verbose --charset=utf-8 --newline=lf \
  "@$out/FILESBBS.UTF" 2>"$out/FILESBBS.LOG")

# FILE_ID.DIZ is CP437 with CR LF line ends; show it as UTF-8.
to_utf8() {
  if command -v iconv >/dev/null 2>&1 && iconv -f CP437 -t UTF-8 </dev/null >/dev/null 2>&1; then
    iconv -f CP437 -t UTF-8 "$1" | tr -d '\r'
  else
    python3 -c 'import sys; sys.stdout.write(open(sys.argv[1], "rb").read().decode("cp437").replace("\r", ""))' "$1"
  fi
}

if [ -f "$out/ALLFILES.UTF" ]; then
  cat "$out/ALLFILES.UTF"
else
  echo "demo: no listing was written to $listing" >&2
fi
if [ -f "$out/FILE_ID.DIZ" ]; then
  echo
  echo "---- FILE_ID.DIZ ----"
  to_utf8 "$out/FILE_ID.DIZ"
fi
if [ -f "$out/FILESBBS.UTF" ]; then
  echo
  echo "---- the same board as a FILES.BBS tree ($tree) ----"
  head -n 12 "$tree/UPLOADS/FILES.BBS" | tr -d '\r'
  echo "..."
  sed -n '/UPLOADS/,/^$/p' "$out/FILESBBS.UTF" | head -n 20
  echo "..."
  grep 'FILES.BBS' "$out/FILESBBS.LOG" || true
fi
echo
echo "demo: host in $host, file set and masks in $home, listing in $listing"
echo "demo: a FILES.BBS tree of the same board in $tree, listed with --files-bbs=$tree/AREAS.TXT into $out/FILESBBS.UTF"
echo "demo: the same as UTF-8 text, HTML page, JSON document, Atom feed and archive: $out/ALLFILES.UTF, ALLFILES.HTM, ALLFILES.JSN, NEWFILES.XML, ALLFILES.ZIP"
echo
# What a newcomer types to go on: the demo host's environment, and the
# run that lists it again (DEMO.CFG names the output; @- shows it instead).
echo "demo: to go on from here, set the demo host's environment in your shell and list it"
echo "demo: again (the file set DEMO names $listing; add @- to see the listing here):"
printf "export QUILLORY_HOME=%q\n" "$home"
printf "export QUILLORY_DRIVES=%q\n" "C=$host"
echo "export VUZIZ='$VUZIZ'"
printf "cd %q && %q -N:DEMO\n" "$out" "$build/quillory"
