#!/usr/bin/env bash
# Builds the Debian package from a build tree (CPack, as make package does)
# into a scratch directory and checks it: its name and control fields, the
# files it installs under /usr, the run-time dependencies found for the
# binaries, no error from lintian, and the systemd examples through
# systemd-analyze verify.
#   tests/install/package_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
src="$(cd "$2" && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "package test: $*" >&2; exit 1; }
for tool in cpack dpkg-deb lintian systemd-analyze; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/ensure-deps.sh test installs it)"
done

version="$(sed -n 's/.*kProgramVersion\[\] = "\([^"]*\)".*/\1/p' "$src/store/program.cpp")"
arch="$(dpkg --print-architecture)"
(cd "$build" && cpack -G DEB -B "$tmp/out" >"$tmp/cpack.log" 2>&1) || fail "cpack failed: $(cat "$tmp/cpack.log")"
deb="$tmp/out/quillory_${version}_${arch}.deb"
[ -f "$deb" ] || fail "no quillory_${version}_${arch}.deb: $(ls "$tmp/out")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = quillory ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', the program says $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
[[ "$(field Recommends)" == *bash-completion* ]] || fail "Recommends lacks bash-completion: '$(field Recommends)'"
depends="$(field Depends)"
for lib in libc6 libncursesw6 libzip4 libstdc++6; do
  [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done

dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|' | sort >"$tmp/files"
for f in /usr/bin/quillory /usr/bin/quillory-mkhost /usr/share/man/man1/quillory.1.gz \
         /usr/share/man/man1/quillory-mkhost.1.gz /usr/share/bash-completion/completions/quillory \
         /usr/share/doc/quillory/README.md /usr/share/doc/quillory/copyright /usr/share/doc/quillory/changelog.gz \
         /usr/share/doc/quillory/examples/quillory@.service /usr/share/doc/quillory/examples/quillory@.timer \
         /usr/share/doc/quillory/examples/quillory.env; do
  grep -qxF "$f" "$tmp/files" || fail "the package lacks $f"
done
grep -v '^/usr' "$tmp/files" | grep -v '^/$' && fail "the package installs outside /usr"

# The unpacked programs run, and the manual pages read without warnings.
dpkg-deb -x "$deb" "$tmp/root"
[ "$("$tmp/root/usr/bin/quillory" --version)" = "quillory $version" ] || fail "the packaged quillory --version differs"
for page in quillory quillory-mkhost; do
  w="$(MANWIDTH=80 man --warnings -l "$tmp/root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)"
  [ -z "$w" ] || fail "man -l $page warns: $w"
done

# lintian: no error (E:) tags; warnings are shown. A build as it is
# packaged is hardened: no hardening tag, not even an informational one
# (-I). The sanitizer builds go without those flags (their own checks
# stand in), so their packages are not held to them.
lintian --no-tag-display-limit -I "$deb" >"$tmp/lintian.log" 2>&1 || true
if grep -q '^E:' "$tmp/lintian.log"; then fail "lintian errors: $(grep '^E:' "$tmp/lintian.log")"; fi
hardened=yes
grep -Eq '^QUILLORY_SANITIZE(_THREADS)?:BOOL=ON' "$build/CMakeCache.txt" && hardened=no
if [ $hardened = yes ] && grep -q 'hardening-' "$tmp/lintian.log"; then
  fail "lintian: not hardened: $(grep 'hardening-' "$tmp/lintian.log")"
fi
# devscripts' hardening-check, where it is installed, looks at each binary
# the same way: fortified calls, stack protector, relro, bind now, PIE (the
# control-flow protection it also knows is no build flag of this release's
# Debian defaults, nor of ours).
if [ $hardened = yes ] && command -v hardening-check >/dev/null; then
  for bin in quillory quillory-mkhost; do
    hardening-check --nocfprotection "$tmp/root/usr/bin/$bin" >"$tmp/hardening.log" 2>&1 ||
      fail "hardening-check $bin: $(cat "$tmp/hardening.log")"
  done
fi

# The systemd examples as an instance of each (systemd-analyze verify wants a
# unit name, not a template); their Documentation= page is the packaged one.
mkdir -p "$tmp/units"
cp "$tmp/root/usr/share/doc/quillory/examples/quillory@.service" "$tmp/units/quillory@NIGHTLY.service"
cp "$tmp/root/usr/share/doc/quillory/examples/quillory@.timer" "$tmp/units/quillory@NIGHTLY.timer"
(cd "$tmp/units" && MANPATH="$tmp/root/usr/share/man" systemd-analyze verify quillory@NIGHTLY.service quillory@NIGHTLY.timer) \
  >"$tmp/verify.log" 2>&1 || fail "systemd-analyze verify: $(cat "$tmp/verify.log")"
[ -s "$tmp/verify.log" ] && fail "systemd-analyze verify warns: $(cat "$tmp/verify.log")"
echo "package test: ok ($(basename "$deb"))"
