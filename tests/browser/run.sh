#!/usr/bin/env bash
# The pages in a real browser (tests/browser/pages.mjs): a small site, the
# one-page listing and two feeds made from the demo host, then one run of
# Debian's Chromium for every check. Screenshots stay in
# BUILD/browser-artefacts/ (not compared).
#   tests/browser/run.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
src="$(cd "$2" && pwd)"
here="$src/tests/browser"
# Nothing is skipped: what the check needs and cannot find is a failure.
command -v node >/dev/null || { echo "browser test: node is missing (scripts/ensure-deps.sh test installs it)" >&2; exit 1; }
command -v chromium >/dev/null || [ -n "${QUILLORY_CHROMIUM:-}" ] ||
  { echo "browser test: chromium is missing (scripts/ensure-deps.sh test installs it)" >&2; exit 1; }
[ -d "$here/node_modules/puppeteer-core" ] ||
  { echo "browser test: puppeteer-core is missing (scripts/ensure-deps.sh test installs it)" >&2; exit 1; }

work="$build/browser-pages"
rm -rf "$work"
mkdir -p "$work/home" "$work/out"
"$build/quillory-mkhost" --quiet "$src/demo/sample-host.txt" "$work/host"
cp "$src"/demo/home/* "$work/home/"
export QUILLORY_HOME="$work/home" QUILLORY_DRIVES="C=$work/host" VUZIZ='C:\BBS'
cd "$work/out"
q() { "$build/quillory" -N:DEMO --quiet "$@"; }
# The first run saves the file set DEMO (its masks DEMO.*), as make demo does.
q -W @ALLFILES.TXT
q --format=html --title='The Harbour Lights Board' @site/
q --format=html --title='The Harbour Lights Board' @ALLFILES.HTM
q --format=atom --newline=lf --base-url=http://quillory.test/ALLFILES.HTM @page.xml
q --format=atom --newline=lf --base-url=http://quillory.test/site/ @site.xml
# uploads.html is the site's second-to-last page.
cat > pages.json <<'JSON'
{"area": "games.html", "searchName": "splat", "searchHref": "uploads.html#file-SPLAT.ZIP", "searchWords": "bug squashing"}
JSON
# Every page through tidy's HTML5 check as well (warnings are failures).
command -v tidy >/dev/null || { echo "browser test: tidy is missing (scripts/ensure-deps.sh test installs it)" >&2; exit 1; }
for page in site/*.html ALLFILES.HTM; do
  if ! out=$(tidy -q -e --show-warnings yes "$page" 2>&1) || [ -n "$out" ]; then
    echo "FAIL tidy $page: $out" >&2
    exit 1
  fi
done
echo "ok   tidy finds nothing to say of $(ls site/*.html | wc -l) site pages and the one page"
exec node "$here/pages.mjs" check "$work/out" "$build/browser-artefacts"
