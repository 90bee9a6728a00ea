# bash completion for bracetools and its programs.
#
# After bracetools, the program names and the options; after a { or } that
# begins a word, the names that word can redirect to: the filters scan their
# own command line, and a name holding a blank or a tab does not reach them
# as one redirection, so none is offered there. Other words are left to the
# shell's own completion of file names. A private program (sort, find, ...)
# is completed only when it is the one PATH finds, so the system's sort and
# find keep their own.
#
# Nothing read from a directory or from the command line is ever evaluated:
# names are handled only as quoted expansions and written back quoted in the
# form the word was begun with: bare, in single quotes or in double quotes.

# The private directory, fixed now from this file's own place as an absolute
# path: a Tab later must not look relative to wherever the user then stands.
_bracetools_bindir=
_bracetools_here=.
[[ ${BASH_SOURCE[0]} == */* ]] && _bracetools_here=${BASH_SOURCE[0]%/*}
if _bracetools_here=$(CDPATH='' cd -P -- "${_bracetools_here:-/}" 2>/dev/null && pwd -P && echo .); then
  _bracetools_here=${_bracetools_here%$'\n.'}
  _bracetools_bindir=${_bracetools_here%/}/../../../lib/bracetools/bin
fi
unset _bracetools_here

_bracetools_programs=(sort find rotix ixlay termtally rowtally glyphtally parrox detamp)

# Reads the command up to the cursor as the shell will: sets _bracetools_raw
# (the current word as typed), _bracetools_text (what the shell makes of it),
# _bracetools_style (the quote the word begins with, or nothing),
# _bracetools_open (the quote still open at the cursor, or nothing),
# _bracetools_word (its place, the command's name being 0) and
# _bracetools_first (the text of the command's word 1). Fails when the
# word holds an expansion, whose text only the shell could tell.
_bracetools_scan() {
  local line=${COMP_LINE:0:COMP_POINT} c quote= expands= i words=0
  _bracetools_raw= _bracetools_text= _bracetools_first=
  for ((i = 0; i < ${#line}; i++)); do
    c=${line:i:1}
    if [[ $quote == "'" ]]; then
      [[ $c == "'" ]] && quote= || _bracetools_text+=$c
    elif [[ $quote == '"' ]]; then
      if [[ $c == '"' ]]; then
        quote=
      elif [[ $c == '\' && ${line:i+1:1} == [\$\`\"\\] ]]; then
        _bracetools_raw+=$c
        ((++i))
        c=${line:i:1}
        _bracetools_text+=$c
      elif [[ $c == [\$\`] ]]; then
        expands=1
      else
        _bracetools_text+=$c
      fi
    else
      case $c in
        [$' \t\n;&|<>()'])
          [[ -n $_bracetools_raw ]] && ((++words == 2)) && _bracetools_first=$_bracetools_text
          [[ $c == [\;\&\|\(\)] ]] && words=0
          _bracetools_raw= _bracetools_text= expands=
          continue
          ;;
        \\)
          _bracetools_raw+=$c
          ((++i))
          c=${line:i:1}
          _bracetools_text+=$c
          ;;
        [\'\"]) quote=$c ;;
        [\$\`]) expands=1 ;;
        *) _bracetools_text+=$c ;;
      esac
    fi
    _bracetools_raw+=$c
  done
  _bracetools_word=$words
  _bracetools_open=$quote
  _bracetools_style=
  [[ ${_bracetools_raw:0:1} == [\'\"] ]] && _bracetools_style=${_bracetools_raw:0:1}
  [[ -z $expands ]]
}

# The word that gives the shell exactly the characters $2 after $1 (a brace
# or nothing), in the word's own quoting style, into _bracetools_quoted.
_bracetools_quote() {
  local out
  case $_bracetools_style in
    \')
      out=${2//\'/\'\\\'\'}
      _bracetools_quoted="'$1$out'"
      ;;
    \")
      # A ! stands outside the quotes, where a backslash stops history
      # expansion without staying in the word.
      out=${2//\\/\\\\}
      out=${out//\"/\\\"}
      out=${out//\$/\\\$}
      out=${out//\`/\\\`}
      out=${out//!/\"\\!\"}
      _bracetools_quoted="\"$1$out\""
      ;;
    *)
      printf -v out %q "$2"
      _bracetools_quoted=$1$out
      ;;
  esac
}

# Offers the names after the brace $1 (or none) as replacements for $2, the
# part of the current word that the shell hands over to be replaced.
_bracetools_offer() {
  local brace=$1 typed=$2 name start last=
  shift 2
  COMPREPLY=()
  [[ $_bracetools_raw == *"$typed" ]] || return 0
  start=$((${#_bracetools_raw} - ${#typed}))
  for name; do
    _bracetools_quote "$brace" "$name"
    [[ ${_bracetools_quoted:0:start} == "${_bracetools_raw:0:start}" ]] || continue
    _bracetools_quoted=${_bracetools_quoted:start}
    # Within an open quote the shell closes it itself after the one match.
    [[ -n $_bracetools_open ]] && _bracetools_quoted=${_bracetools_quoted%"$_bracetools_open"}
    COMPREPLY+=("$_bracetools_quoted")
    last=$name
  done
  # A directory alone is completed into, not ended with a blank.
  if ((${#COMPREPLY[@]} == 1)) && [[ $last == */ ]]; then
    compopt -o nospace 2>/dev/null
  fi
  return 0
}

# The names of the files and directories (these ending in /) that begin with
# $1, NUL-terminated; globbed in a subshell with the shell's options as they
# are by default, whatever the user set.
_bracetools_names() {
  (
    shopt -s nullglob
    shopt -u failglob nocaseglob dotglob
    unset GLOBIGNORE
    set +f
    for name in "$1"*; do
      [[ -d $name ]] && name+=/
      printf '%s\0' "$name"
    done
  )
}

# A filter's word: after a brace, the names it can redirect to; any other
# word goes to the shell's own file name completion.
_bracetools_files() {
  local -a names offered
  local name
  COMPREPLY=()
  if ! _bracetools_scan; then
    [[ $_bracetools_text == [{}]* ]] && compopt +o default 2>/dev/null
    return 0
  fi
  [[ $_bracetools_text == [{}]* ]] || return 0
  compopt +o default 2>/dev/null
  mapfile -d '' names < <(_bracetools_names "${_bracetools_text:1}")
  for name in "${names[@]}"; do
    [[ $name == *[$' \t']* ]] || offered+=("$name")
  done
  _bracetools_offer "${_bracetools_text:0:1}" "$2" "${offered[@]}"
}

# bracetools PROGRAM ARGS: a program name or an option first, then the
# program's words (detamp's are the shell's own).
_bracetools() {
  local -a names
  local name
  COMPREPLY=()
  _bracetools_scan || { compopt +o default 2>/dev/null; return 0; }
  if ((_bracetools_word == 1)); then
    compopt +o default 2>/dev/null
    for name in --bindir --help --version "${_bracetools_programs[@]}"; do
      [[ $name == "$_bracetools_text"* ]] || continue
      [[ $name == -* || (-n $_bracetools_bindir && -x $_bracetools_bindir/$name) ]] &&
        names+=("$name")
    done
    _bracetools_offer "" "$2" "${names[@]}"
  elif [[ $_bracetools_first != detamp ]]; then
    _bracetools_files "$@"
  fi
}

# zsh's bashcompinit takes this file too; it has no type -P, but whence -p.
complete -o default -F _bracetools bracetools
complete -o default detamp
for _bracetools_program in "${_bracetools_programs[@]}"; do
  _bracetools_found=$(type -P "$_bracetools_program" 2>/dev/null ||
    whence -p "$_bracetools_program" 2>/dev/null)
  if [[ $_bracetools_program != detamp && -n $_bracetools_bindir &&
    $_bracetools_found -ef $_bracetools_bindir/$_bracetools_program ]]; then
    complete -o default -F _bracetools_files "$_bracetools_program"
  fi
done
unset _bracetools_program _bracetools_found
