#!/bin/sh
# The site's search in a real browser (tests/browser/pages.mjs bench): a
# site of 100 areas of 1,000 files (`big search`: 100,000 files), the size
# of its index against its pages, then the time of the first query (the
# index fetched and read on first use) and of each query after it, as the
# page measures its own search, goal 100 ms.
#
# Usage: bench/site-search.sh [BUILD_DIR]   (needs scripts/ensure-deps.sh test)
set -eu
. "$(cd "$(dirname "$0")" && pwd)/common.sh"
work=$build/bench-search
rm -rf "$work"
mkdir -p "$work"
make_host search
host=$hosts/search
(cd "$work" && QUILLORY_HOME="$work/" QUILLORY_DRIVES="C=$host" VUZIZ='C:\BBS' "$prog" 255 --format=html @SITE/ </dev/null >/dev/null)
# A name of the second-to-last page, words of descriptions, a word of none.
name=$(awk -F'\t' '$1 == 98 { print $2; exit }' "$work/SITE/quillory-search.txt")
node "$root/tests/browser/pages.mjs" bench "$work/SITE" "$name" "tax calculator" vga "deluxe space arcade" x zzqq
