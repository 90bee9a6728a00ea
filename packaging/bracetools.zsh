#compdef bracetools detamp
# zsh completion for bracetools and its programs, by the rules of the bash
# file: after bracetools, the program names and the options; after a { or }
# that begins a word, the names that word can redirect to (none holding a
# blank or a tab, which would not reach the filter as one redirection);
# other words are zsh's own file names. Nothing read from a directory or
# the command line is ever evaluated: zsh itself writes each name back in
# the form the word was begun with, bare, in single or in double quotes.
#
# Installed as _bracetools where compinit finds it, it is loaded as the
# completion of bracetools and detamp; sourced after the PATH line that puts the
# private directory first, it also takes over the private programs that
# PATH finds there (so the system's sort and find keep their own).

# The private directory, from this file's own place.
_bracetools_bindir=${${(%):-%x}:h:A}/../../../lib/bracetools/bin
_bracetools_programs=(sort find rotix ixlay termtally rowtally glyphtally parrox detamp)

# A filter's word: after a brace, the names it can redirect to. Run by the
# completion system, with its own options whatever the user set.
_bracetools_files() {
  local name
  local -a names files dirs suffix
  # A $ or ` outside single quotes is an expansion only the shell could tell.
  [[ $compstate[quote] != \' && $PREFIX == (|*[^\\])[\$\`]* ]] && return 1
  if [[ $PREFIX != (\\|)[{}]* && $words[CURRENT] == [{}]* ]]; then
    # A bare { that zsh takes for a brace expansion's is already left out
    # of PREFIX; the name goes after it, ended by a blank where zsh would
    # put a comma.
    suffix=(-S ' ')
  elif [[ $PREFIX == \\}* && $words[CURRENT] == }* ]]; then
    # A bare } comes quoted in PREFIX; it stays on the line as typed.
    IPREFIX+='}' PREFIX=${PREFIX:2}
  elif ! compset -P '(\\|)[{}]'; then
    _files
    return
  fi
  if [[ $compstate[quote] == \' ]]; then
    names=("$PREFIX"*(N))
  else
    names=("${(Q)PREFIX}"*(N))
  fi
  for name in $names; do
    [[ $name == *[$' \t']* ]] && continue
    if [[ -d $name ]]; then dirs+=("$name/"); else files+=("$name"); fi
  done
  (( $#files )) && compadd $suffix -- $files
  (( $#dirs )) && compadd -S '' -- $dirs
  (( $#files + $#dirs ))
}

_bracetools_complete() {
  local -a names
  local name
  case $service in
    detamp) _files ;;
    bracetools)
      if (( CURRENT == 2 )); then
        for name in $_bracetools_programs; do
          [[ -x $_bracetools_bindir/$name ]] && names+=("$name")
        done
        compadd -- --bindir --help --version $names
      elif [[ $words[2] == detamp ]]; then
        _files
      else
        _bracetools_files
      fi
      ;;
    *) _bracetools_files ;;
  esac
}

if [[ $zsh_eval_context[-1] == (loadautofunc|shfunc) ]]; then
  _bracetools_complete "$@"
elif (( $+functions[compdef] )); then
  compdef _bracetools_complete bracetools detamp
  for _bracetools_program in ${_bracetools_programs:#detamp}; do
    [[ -n ${commands[$_bracetools_program]} &&
      ${commands[$_bracetools_program]} -ef $_bracetools_bindir/$_bracetools_program ]] &&
      compdef _bracetools_files $_bracetools_program
  done
  unset _bracetools_program
fi
