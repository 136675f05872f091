# Sourced by the bench scripts after `set -eu`: the build's two programs,
# from the script's first argument (the build directory, default build/).
# Sets here, root, build, prog and mkhost.
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$(cd "${1:-$root/build}" && pwd)
prog=$build/quillory
mkhost=$build/quillory-mkhost
[ -x "$prog" ] && [ -x "$mkhost" ] || { echo "build first: make build" >&2; exit 2; }
