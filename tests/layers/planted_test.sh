#!/usr/bin/env bash
# The layer check on copies of the tree with one include planted in each:
# an include against the table must be reported at its file and line, one
# the table allows must pass.
#   tests/layers/planted_test.sh SOURCE_DIR
set -uo pipefail
src="$(cd "$1" && pwd)"
check="$src/tests/layers/check_includes.py"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failed=0

# file | line planted at its end | what the check must say ("" = passes)
cases=(
  "store/textfile.cpp|#include \"hostdata/areadb.h\"|store/textfile.cpp:LINE: includes hostdata/areadb.h, but store/ may use platform/"
  "listing/pass.cpp|#include \"menu/editor.h\"|listing/pass.cpp:LINE: includes menu/editor.h"
  "menu/editor.cpp|#include <listing/pass.h>|menu/editor.cpp:LINE: includes listing/pass.h"
  "hostdata/fileareas.cpp|#include \"store/linestore.h\"|hostdata/fileareas.cpp:LINE: includes store/linestore.h"
  "platform/files.cpp|#include \"../store/pstring.h\"|platform/files.cpp:LINE: includes store/pstring.h, but platform/ may use nothing of ours"
  "settings/settings.cpp|#include \"hostdata/areadb.h\"|settings/settings.cpp:LINE: includes hostdata/areadb.h"
  "screen/screen.cpp|  #  include \"app/driver.h\"|screen/screen.cpp:LINE: includes app/driver.h"
  "tools/hostbuilder.cpp|#include \"hostdata/areadb.h\"|tools/hostbuilder.cpp:LINE: includes hostdata/areadb.h"
  "extras/extra.cpp|#include \"platform/files.h\"|extras/: a source folder that the layer table does not list"
  "listing/masks.cpp|#include \"screen/screen.h\"|listing/masks.cpp:LINE: includes screen/screen.h, but listing/ may use hostdata/, platform/, settings/, store/"
  "listing/pass.cpp|#include \"settings/settingtable.h\"|"
  "settings/settings.cpp|#include \"hostdata/dates.h\"|"
  "hostdata/fileareas.cpp|#include \"store/pstring.h\"|"
)

for row in "${cases[@]}"; do
  IFS='|' read -r file planted expected <<<"$row"
  tree="$tmp/tree"
  rm -rf "$tree"
  mkdir -p "$tree"
  cp "$src/ARCHITECTURE.md" "$tree/"
  for d in app menu listing screen settings hostdata store platform tools; do cp -r "$src/$d" "$tree/"; done
  mkdir -p "$(dirname "$tree/$file")"
  printf '%s\n' "$planted" >>"$tree/$file"
  line=$(wc -l <"$tree/$file")
  out=$(python3 "$check" "$tree" 2>&1)
  rc=$?
  want=${expected//LINE/$line}
  if [ -z "$expected" ]; then
    if [ $rc -ne 0 ]; then
      echo "FAIL: $planted in $file is allowed, but the check said (exit $rc):"
      echo "$out"
      failed=1
    fi
  elif [ $rc -ne 1 ] || ! grep -qF -- "$want" <<<"$out"; then
    echo "FAIL: $planted in $file: expected exit 1 and \"$want\", got exit $rc:"
    echo "$out"
    failed=1
  fi
done
[ $failed -eq 0 ] && echo "every planted include judged as the table says"
exit $failed
