# Sourced by the bench scripts after `set -eu`: the build's two programs,
# from the script's first argument (the build directory, default build/).
# Sets here, root, build, prog, mkhost and hosts; gives the generated
# hosts (shape_of, make_host) and the small helpers the scripts share.
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$(cd "${1:-$root/build}" && pwd)
prog=$build/quillory
mkhost=$build/quillory-mkhost
[ -x "$prog" ] && [ -x "$mkhost" ] || { echo "build first: make build" >&2; exit 2; }
hosts=$build/bench-hosts

# Areas and files per area of each generated host.
shape_of() {
  case $1 in
    medium) echo "50 2000" ;;
    large) echo "500 2000" ;;
    big) echo "100 10000" ;;
    wide) echo "50 20000" ;;
    huge) echo "1 200000" ;;
    twenty) echo "20 10000" ;;
    many) echo "1000 50" ;;
    *) echo "unknown host size: $1" >&2; exit 2 ;;
  esac
}

# Builds the host of that size under $hosts. A host is reused when its
# marker says it was built completely with the same generator options.
make_host() {
  size=$1
  dir=$hosts/$size
  set -- $(shape_of "$size")
  opts="--areas $1 --files $2 --edf-share 0.33 --edf-lines 3-15 --seed 1"
  if [ -f "$dir/.bench-options" ] && [ "$(cat "$dir/.bench-options")" = "$opts" ]; then return; fi
  echo "building the $size host ($opts)..." >&2
  mkdir -p "$hosts"
  rm -rf "$dir"
  # shellcheck disable=SC2086
  "$mkhost" --generate $opts "$dir" >/dev/null
  echo "$opts" >"$dir/.bench-options"
}

calc() { awk "BEGIN { print $1 }"; }
above() { [ "$(calc "($1 > $2) ? 1 : 0")" = 1 ]; }
# Whether --help names an option (an extended regular expression).
have_option() { "$prog" --help 2>/dev/null | grep -Eq -- "$1"; }
