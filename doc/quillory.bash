# bash completion for quillory: its commands, toggles and options, file
# names after @, /@ and -@ (the sign kept), @- for standard output, the
# tree after --files-bbs=, and after -N: the file sets (*.CFG) of the
# program directory.

# The program directory of an installed quillory.
_quillory_program_dir() {
  if [[ -n ${QUILLORY_HOME-} ]]; then
    printf '%s\n' "$QUILLORY_HOME"
  elif [[ ${XDG_CONFIG_HOME-} == /* ]]; then
    printf '%s\n' "$XDG_CONFIG_HOME/quillory"
  else
    printf '%s\n' "$HOME/.config/quillory"
  fi
}

# Bash replaces only the part of the word after its last word-break
# character (":" and "=" among them): the replies lose what comes before.
# "@" and "$" are breaks that readline keeps at the front of the part it
# replaces (its special prefixes), so a reply keeps its "@".
_quillory_strip_breaks() {
  local word=$1 keep=0 i j c
  for ((i = 0; i < ${#word}; i++)); do
    c=${word:i:1}
    if [[ $COMP_WORDBREAKS == *"$c"* ]]; then
      if [[ $c == [@$] ]]; then keep=$i; else keep=$((i + 1)); fi
    fi
  done
  local pre=${word:0:keep}
  for j in "${!COMPREPLY[@]}"; do
    COMPREPLY[j]=${COMPREPLY[j]#"$pre"}
  done
}

_quillory() {
  local line=${COMP_LINE:0:COMP_POINT}
  local word=${line##*[[:space:]]}
  local sign prefix name f
  COMPREPLY=()
  case $word in
    --files-bbs=*)
      # The tree: a directory of FILES.BBS directories or an areas file.
      prefix=--files-bbs=
      while IFS= read -r f; do
        [[ -d $f ]] && f+=/
        COMPREPLY+=("$prefix$f")
      done < <(compgen -f -- "${word#"$prefix"}")
      [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == */ ]] && compopt -o nospace 2>/dev/null
      ;;
    --*)
      COMPREPLY=($(compgen -W '--help --version --quiet --strict --verbose --charset=cp437 --charset=utf-8
        --newline=crlf --newline=lf --format=text --format=html --format=json --format=atom
        --feed-entries= --base-url= --title= --threads= --zip --zip= --files-bbs=' -- "$word"))
      ;;
    [-/][Nn]:*)
      prefix=${word:0:3}
      local dir
      dir=$(_quillory_program_dir)
      for f in "$dir"/*; do
        name=${f##*/}
        [[ -f $f && ${name,,} == *.cfg ]] || continue
        name=${name%.*}
        [[ ${name,,} == "${word:3}"* || ${name^^} == "${word:3}"* ]] && COMPREPLY+=("$prefix$name")
      done
      ;;
    @* | [-/]@*)
      prefix=${word%%@*}@
      while IFS= read -r f; do
        [[ -d $f ]] && f+=/
        COMPREPLY+=("$prefix$f")
      done < <(compgen -f -- "${word#"$prefix"}")
      # "@-": standard output, whatever the file set names.
      [[ $prefix == @ && - == "${word#@}"* ]] && COMPREPLY+=(@-)
      [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == */ ]] && compopt -o nospace 2>/dev/null
      ;;
    [-/]*)
      sign=${word:0:1}
      local items=(1 B Y F O S Z U D E R W '?' N: W: U: R: A: E: @)
      for f in "${items[@]}"; do
        [[ $sign$f == "$word"* ]] && COMPREPLY+=("$sign$f")
      done
      ;;
    *)
      local first=('?' @ '#' / - --help)
      for f in "${first[@]}"; do
        [[ $f == "$word"* ]] && COMPREPLY+=("$f")
      done
      ;;
  esac
  _quillory_strip_breaks "$word"
}

complete -F _quillory quillory
