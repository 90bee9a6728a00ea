# fish completion for bracetools and its programs, by the rules of the bash
# file: after bracetools, the program names and the options; after a { or }
# that begins a word (bare, \{ in fish, or in quotes), the names that word
# can redirect to, none holding a blank, a tab or a line end (fish reads its
# candidates one to a line); other words are fish's own file names. Nothing
# read from a directory or the command line is ever evaluated: fish itself
# writes each name back in the form the word was begun with.
#
# fish loads this file as the completion of bracetools and of detamp from
# vendor_completions.d; sourced after the PATH line that puts the private
# directory first, it also takes over the private programs that PATH finds
# there (so the system's sort and find keep their own).

# The private directory, from this file's own place.
set -g __bracetools_bindir (builtin realpath (path dirname (status current-filename)))/../../../lib/bracetools/bin
set -g __bracetools_programs sort find rotix ixlay termtally rowtally glyphtally parrox detamp

# The names after a brace that begins the current word, with the brace.
function __bracetools_braced
    set -l text (commandline -ct | string unescape)
    string match -qr '^[{}]' -- "$text"; or return 1
    set -l brace (string sub -l 1 -- "$text")
    set -l stem (string sub -s 2 -- "$text")
    for name in $stem*
        string match -qr '[ \t\n]' -- "$name"; and continue
        test -d "$name"; and set name "$name/"
        printf '%s\n' "$brace$name"
    end
end

# Whether the current word of a filter begins with a brace.
function __bracetools_is_braced
    string match -qr '^[{}]' -- (commandline -ct | string unescape)
end

# The program names bracetools can run, and its options.
function __bracetools_names
    printf '%s\n' --bindir --help --version
    for name in $__bracetools_programs
        test -x "$__bracetools_bindir/$name"; and printf '%s\n' $name
    end
end

function __bracetools_filter_word
    set -l words (commandline -opc)
    test (count $words) -ge 2; and test "$words[2]" != detamp
end

complete -c bracetools -f -n '__fish_is_first_arg' -a '(__bracetools_names)'
complete -c bracetools -f -n '__bracetools_filter_word; and __bracetools_is_braced' -a '(__bracetools_braced)'
complete -c bracetools -F -n 'not __fish_is_first_arg; and not __bracetools_filter_word'
complete -c bracetools -F -n '__bracetools_filter_word; and not __bracetools_is_braced'
complete -c detamp -F
for program in $__bracetools_programs
    test $program = detamp; and continue
    set -l found (command -s $program)
    if test -n "$found"; and test (path resolve $found) = (path resolve $__bracetools_bindir/$program)
        complete -c $program -f -n '__bracetools_is_braced' -a '(__bracetools_braced)'
    end
end
