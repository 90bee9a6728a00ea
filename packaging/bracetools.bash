# bash completion for bracetools and its programs.
#
# File names are completed, also right after the { or } that begins a word
# (the filters' own redirection); after bracetools, the names of the
# programs. A private program (sort, find, ...) is completed only when it is
# the one PATH finds, so the system's sort and find keep their own.

# The private directory, found from this file's place in the prefix.
_bracetools_here=${BASH_SOURCE[0]%/*}
[[ $_bracetools_here == "${BASH_SOURCE[0]}" ]] && _bracetools_here=.
_bracetools_bindir=$_bracetools_here/../../../lib/bracetools/bin
unset _bracetools_here

# File names for the word being completed, after a leading { or } kept as
# it is; a directory ends in / and is completed into.
_bracetools_files() {
  local cur=${COMP_WORDS[COMP_CWORD]} brace= name quoted
  case $cur in
    [{}]*) brace=${cur:0:1} cur=${cur:1} ;;
  esac
  local -a names
  mapfile -t names < <(compgen -f -- "$cur")
  COMPREPLY=()
  for name in "${names[@]}"; do
    [[ -d $name ]] && name+=/
    printf -v quoted %q "$name"
    COMPREPLY+=("$brace$quoted")
  done
  if [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == */ ]]; then
    compopt -o nospace 2>/dev/null
  fi
  return 0
}

# bracetools PROGRAM ARGS: a program name or an option first, then files.
_bracetools() {
  if ((COMP_CWORD == 1)); then
    local program
    local -a words=(--bindir --help --version)
    for program in "$_bracetools_bindir"/*; do
      [[ -f $program && -x $program ]] && words+=("${program##*/}")
    done
    mapfile -t COMPREPLY < <(compgen -W "${words[*]}" -- "${COMP_WORDS[1]}")
  else
    _bracetools_files
  fi
  return 0
}

complete -F _bracetools bracetools
for _bracetools_program in "$_bracetools_bindir"/*; do
  if [[ $(type -P "${_bracetools_program##*/}") -ef $_bracetools_program ]]; then
    complete -F _bracetools_files "${_bracetools_program##*/}"
  fi
done
unset _bracetools_program
