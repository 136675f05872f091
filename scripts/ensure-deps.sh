#!/usr/bin/env bash
# Checks that the build and test tools are installed; as root it installs the
# missing Debian packages, otherwise it prints the apt-get line to run.
set -u
need=()
command -v cmake >/dev/null 2>&1 || need+=(cmake)
command -v g++ >/dev/null 2>&1 || need+=(g++)
command -v make >/dev/null 2>&1 || need+=(make)
command -v pkg-config >/dev/null 2>&1 || need+=(pkg-config)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
pkg-config --exists ncursesw 2>/dev/null || need+=(libncurses-dev)
if [ "${1:-}" = "test" ]; then
  command -v faketime >/dev/null 2>&1 || need+=(faketime)
  command -v tmux >/dev/null 2>&1 || need+=(tmux)
  command -v python3 >/dev/null 2>&1 || need+=(python3)
  command -v man >/dev/null 2>&1 || need+=(man-db)
  # The strict HTML5 check of the --format=html page.
  [ -x /usr/bin/tidy ] || need+=(tidy)
fi
if [ "${1:-}" = "bench" ]; then
  command -v python3 >/dev/null 2>&1 || need+=(python3)
  # Each benchmarked run's own peak memory.
  [ -x /usr/bin/time ] || need+=(time)
fi
[ ${#need[@]} -eq 0 ] && exit 0
if [ "$(id -u)" = "0" ] && command -v apt-get >/dev/null 2>&1; then
  echo "Installing missing packages: ${need[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq >&2 && apt-get install -y -qq "${need[@]}" >&2 && exit 0
  echo "apt-get install failed" >&2
  exit 1
fi
echo "Missing packages. Run: sudo apt-get install ${need[*]}" >&2
exit 1
