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
    bbsmedium) echo "50 2000" ;;
    bbshuge) echo "1 200000" ;;
    search) echo "100 1000" ;;
    *) echo "unknown host size: $1" >&2; exit 2 ;;
  esac
}

# Builds the host of that size under $hosts (a bbs... size: a tree of
# FILES.BBS directories of that shape, the same generated files). A host is
# reused when its marker says it was built completely with the same
# generator options.
make_host() {
  size=$1
  dir=$hosts/$size
  set -- $(shape_of "$size")
  opts="--areas $1 --files $2 --edf-share 0.33 --edf-lines 3-15 --seed 1"
  case $size in bbs*) opts="$opts --files-bbs" ;; esac
  if [ -f "$dir/.bench-options" ] && [ "$(cat "$dir/.bench-options")" = "$opts" ]; then return; fi
  echo "building the $size host ($opts)..." >&2
  mkdir -p "$hosts"
  rm -rf "$dir"
  # shellcheck disable=SC2086
  "$mkhost" --generate $opts "$dir" >/dev/null
  echo "$opts" >"$dir/.bench-options"
}

# A FILES.BBS tree rather than a host.
is_tree() { [ -f "$1/AREAS.TXT" ]; }
# How a listing of $1 finds its files, for a shell's export.
source_of() {
  if is_tree "$1"; then
    printf "QUILLORY_FILES_BBS='%s/AREAS.TXT'" "$1"
  else
    printf "QUILLORY_DRIVES='C=%s' VUZIZ='%s'" "$1" 'C:\BBS'
  fi
}
# What the floor reads of $1: every host file; of a tree its catalogues,
# while its other files (sparse placeholders) are only stat'ed.
read_host_of() {
  if is_tree "$1"; then
    printf "find '%s' -type f \\( -iname FILES.BBS -o -name AREAS.TXT \\) -print0 | xargs -0 cat >/dev/null && find '%s' -type f -printf '%%s.' >/dev/null" "$1" "$1"
  else
    printf "find '%s' -type f -print0 | xargs -0 cat >/dev/null" "$1"
  fi
}
warm_host() { sh -c "$(read_host_of "$1")"; }

calc() { awk "BEGIN { print $1 }"; }
above() { [ "$(calc "($1 > $2) ? 1 : 0")" = 1 ]; }
# Whether --help names an option (an extended regular expression).
have_option() { "$prog" --help 2>/dev/null | grep -Eq -- "$1"; }
