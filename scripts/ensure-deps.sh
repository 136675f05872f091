#!/usr/bin/env bash
# Checks that the build and test tools are installed; as root it installs the
# missing Debian packages, otherwise it prints the apt-get line to run. For the
# tests it also installs the browser test's driver (npm ci in tests/browser,
# once: again only when its package-lock.json changes).
set -u
root="$(cd "$(dirname "$0")/.." && pwd)"
need=()
command -v cmake >/dev/null 2>&1 || need+=(cmake)
command -v g++ >/dev/null 2>&1 || need+=(g++)
command -v make >/dev/null 2>&1 || need+=(make)
command -v pkg-config >/dev/null 2>&1 || need+=(pkg-config)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
pkg-config --exists ncursesw 2>/dev/null || need+=(libncurses-dev)
# The download archive (--zip) is written with libzip.
pkg-config --exists libzip 2>/dev/null || need+=(libzip-dev)
if [ "${1:-}" = "test" ]; then
  # Runs at a fixed date preload libfaketime (the package faketime).
  compgen -G '/usr/lib/*/faketime/libfaketime.so.1' >/dev/null || need+=(faketime)
  command -v tmux >/dev/null 2>&1 || need+=(tmux)
  command -v python3 >/dev/null 2>&1 || need+=(python3)
  command -v man >/dev/null 2>&1 || need+=(man-db)
  # The strict HTML5 check of the --format=html page.
  [ -x /usr/bin/tidy ] || need+=(tidy)
  # The archive's members are read back with unzip and checked by a second reader.
  command -v unzip >/dev/null 2>&1 || need+=(unzip)
  # The Atom feed is read back with a real feed parser.
  /usr/bin/python3 -c 'import feedparser' >/dev/null 2>&1 || need+=(python3-feedparser)
  # The Debian package: its dependencies found, its check, the systemd examples.
  command -v dpkg-shlibdeps >/dev/null 2>&1 || need+=(dpkg-dev)
  command -v lintian >/dev/null 2>&1 || need+=(lintian)
  command -v systemd-analyze >/dev/null 2>&1 || need+=(systemd)
  # The pages in a real browser: Debian's Chromium driven by puppeteer-core.
  command -v chromium >/dev/null 2>&1 || need+=(chromium)
  command -v node >/dev/null 2>&1 || need+=(nodejs)
  command -v npm >/dev/null 2>&1 || need+=(npm)
fi
if [ "${1:-}" = "bench" ]; then
  command -v python3 >/dev/null 2>&1 || need+=(python3)
  # Each benchmarked run's own peak memory.
  [ -x /usr/bin/time ] || need+=(time)
fi

# puppeteer-core as tests/browser/package-lock.json pins it.
browser_driver() {
  [ "${1:-}" = "test" ] || return 0
  local dir="$root/tests/browser" done="$root/tests/browser/node_modules/.package-lock.json"
  [ -f "$done" ] && [ "$done" -nt "$dir/package-lock.json" ] && return 0
  echo "Installing the browser test's driver: npm ci in tests/browser" >&2
  (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error >&2) && return 0
  echo "npm ci in tests/browser failed" >&2
  return 1
}

if [ ${#need[@]} -eq 0 ]; then
  browser_driver "${1:-}" || exit 1
  exit 0
fi
if [ "$(id -u)" = "0" ] && command -v apt-get >/dev/null 2>&1; then
  echo "Installing missing packages: ${need[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  if apt-get update -qq >&2 && apt-get install -y -qq "${need[@]}" >&2; then
    browser_driver "${1:-}" || exit 1
    exit 0
  fi
  echo "apt-get install failed" >&2
  exit 1
fi
echo "Missing packages. Run: sudo apt-get install ${need[*]}" >&2
exit 1
