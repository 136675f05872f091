#!/usr/bin/env bash
# Installs the build into temporary prefixes (cmake --install, make install)
# and runs what was installed: --help, --version, the manual page through
# man -l, the bash completion, and the program listing the demo host with
# its program directory in ~/.config/quillory.
#   tests/install/install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
src="$(cd "$2" && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "install test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$tmp/a" >/dev/null
make --no-print-directory -C "$src" install BUILD="$build" PREFIX="$tmp/b" JOBS=1 >/dev/null
for f in bin/quillory bin/quillory-mkhost share/man/man1/quillory.1 share/doc/quillory/README.md \
         share/bash-completion/completions/quillory; do
  [ -f "$tmp/a/$f" ] || fail "cmake --install did not install $f"
done
[ -x "$tmp/a/bin/quillory" ] || fail "bin/quillory is not executable"
diff <(cd "$tmp/a" && find . | sort) <(cd "$tmp/b" && find . | sort) >/dev/null ||
  fail "make install and cmake --install installed different files"
[ -e "$tmp/a/bin/quillory-build-tree" ] && fail "the build-tree marker was installed"

prog="$tmp/a/bin/quillory"
"$prog" --help | grep -q '^Usage: quillory ' || fail "--help prints no usage"
[ "$("$prog" --version)" = "quillory $(sed -n 's/^\.TH QUILLORY 1 "[^"]*" "quillory \([^"]*\)".*/\1/p' "$src/doc/quillory.1")" ] ||
  fail "--version differs from the manual page's version"

command -v man >/dev/null || fail "man is missing (scripts/ensure-deps.sh test installs man-db)"
warnings="$(MANWIDTH=80 man --warnings -l "$tmp/a/share/man/man1/quillory.1" 2>&1 >"$tmp/page.txt")"
[ -z "$warnings" ] || fail "man -l warns: $warnings"
grep -q 'EXIT STATUS' "$tmp/page.txt" || fail "the manual page has no EXIT STATUS"

# The demo host; the installed program with no QUILLORY_HOME keeps its files
# in $HOME/.config/quillory, made on the first run.
"$tmp/a/bin/quillory-mkhost" --quiet "$src/demo/sample-host.txt" "$tmp/host"
mkdir -p "$tmp/home" "$tmp/work"
run_installed() {
  (cd "$tmp/work" && env -u QUILLORY_HOME -u XDG_CONFIG_HOME HOME="$tmp/home" QUILLORY_DRIVES="C=$tmp/host" \
    VUZIZ='C:\BBS' setsid "$prog" "$@" </dev/null)
}
before="$(ls -A "$tmp/a/bin")"
run_installed 255 @allfiles.txt 2>"$tmp/err" || fail "the installed program failed: $(cat "$tmp/err")"
[ -s "$tmp/err" ] && fail "the installed program warned: $(cat "$tmp/err")"
[ -f "$tmp/work/allfiles.txt" ] || fail "no allfiles.txt (spelling as typed) was written"
[ -d "$tmp/home/.config/quillory" ] || fail "~/.config/quillory was not made"
[ "$(ls -A "$tmp/a/bin")" = "$before" ] || fail "the installed program wrote into its bin directory"
grep -q 'UPLOADS' "$tmp/work/allfiles.txt" || fail "the listing holds no area of the demo host"

# The same listing as the build tree's program gives.
mkdir -p "$tmp/buildhome"
(cd "$tmp/work" && QUILLORY_HOME="$tmp/buildhome" QUILLORY_DRIVES="C=$tmp/host" VUZIZ='C:\BBS' \
  setsid "$build/quillory" 255 @build.txt </dev/null)
cmp -s "$tmp/work/allfiles.txt" "$tmp/work/build.txt" || fail "the installed program's listing differs from the build's"

# A file set saved with -W lands in the program directory, and the bash
# completion offers it after -N:.
run_installed -N:WEEKLY -W @weekly.txt 2>/dev/null
[ -f "$tmp/home/.config/quillory/WEEKLY.CFG" ] || fail "-W did not save WEEKLY.CFG in ~/.config/quillory"
offered="$(HOME="$tmp/home" bash -c 'unset QUILLORY_HOME XDG_CONFIG_HOME
  source "$1"; COMP_LINE="quillory -N:WE"; COMP_POINT=${#COMP_LINE}; _quillory; echo "${COMPREPLY[*]}"' _ \
  "$tmp/a/share/bash-completion/completions/quillory")"
[ "$offered" = "WEEKLY" ] || fail "completion of -N:WE offered '$offered'"

# XDG_CONFIG_HOME, when set, holds the program directory instead.
(cd "$tmp/work" && env -u QUILLORY_HOME HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/xdg" QUILLORY_DRIVES="C=$tmp/host" \
  VUZIZ='C:\BBS' setsid "$prog" -N:XDGSET -W @x.txt </dev/null 2>/dev/null)
[ -f "$tmp/xdg/quillory/XDGSET.CFG" ] || fail "XDG_CONFIG_HOME/quillory was not used"
echo "install test: ok"
