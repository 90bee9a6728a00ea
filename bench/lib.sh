# Set-up shared by the benchmark scripts, which source it first:
#
#   . "$(dirname "$0")/lib.sh"
#
# It sets root (the source tree) and out (bench/out/, created here), where the
# generated texts are kept between runs and the scratch files go, and gives
# the helpers below. It is plain sh, so that bash and sh scripts can share it.

root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/bench/out
mkdir -p "$out"

# needs PROGRAM...: stops the script unless every PROGRAM (a path) is built.
needs() {
  for _program in "$@"; do
    [ -x "$_program" ] || { echo "$(basename "$0"): $_program: not built" >&2; exit 1; }
  done
}

# keeptext TEXT STAMP SEED COMMAND...: writes the output of COMMAND to TEXT,
# unless TEXT is there already, made from the same SEED (kept in STAMP).
keeptext() {
  _text=$1 _stamp=$2 _seed=$3
  shift 3
  if [ ! -s "$_text" ] || [ "$(cat "$_stamp" 2>/dev/null)" != "$_seed" ]; then
    echo "generating $_text ..." >&2
    "$@" >"$_text.tmp"
    mv "$_text.tmp" "$_text"
    echo "$_seed" >"$_stamp"
  fi
}

# Awk functions of the text generators. rnd(n) is the next number below n of
# a Park-Miller generator whose state is x (set x to the seed first): every
# product stays below 2^53, so every awk computes the same text.
# vocabulary(n, maxlen) fills vocab[0..n-1] with words of 1 to maxlen
# letters, the first of either case, the rest lower-case, drawn from rnd, so
# that a text can draw whole words at random and be made fast.
AWK_TEXT='
function rnd(n) { x = (x * 16807) % 2147483647; return x % n }
function vocabulary(n, maxlen,   letters, v, len, k, w) {
  letters = "etaoinshrdlucmfwypvbgkqjxzETAOINSHRDLUCMFWYPVBGKQJXZ"
  for (v = 0; v < n; v++) {
    len = 1 + rnd(maxlen)
    w = ""
    for (k = 0; k < len; k++) w = w substr(letters, 1 + rnd(k == 0 ? 52 : 26), 1)
    vocab[v] = w
  }
}'

# words BYTES SEED: lines of 0 to 16 words of 1 to 12 letters from a
# vocabulary drawn once, until BYTES are written; about 1 % of the lines hold
# the word "harbour", and about 5 % end with a number; none holds "xyzzy".
words() {
  awk -v seed="$2" -v bytes="$1" "$AWK_TEXT"'
    BEGIN {
      x = seed
      vocabulary(4096, 12)
      total = 0
      while (total < bytes) {
        n = rnd(17)
        at = rnd(100) == 0 ? rnd(n + 1) : -1
        line = ""
        for (i = 0; i <= n; i++) {
          if (i == at) line = line (i > 0 ? " " : "") "harbour"
          if (i < n) line = line (line != "" ? " " : "") vocab[rnd(4096)]
        }
        if (rnd(20) == 0) line = line " " rnd(10000)
        print line
        total += length(line) + 1
      }
    }'
}

# printable_lines N SEED: N lines of 1 to 98 characters drawn from the 95
# printable ones; ten million of them are about 480 MB.
printable_lines() {
  awk -v seed="$2" -v n="$1" "$AWK_TEXT"'
    BEGIN {
      x = seed
      for (c = 32; c < 127; c++) ch[c - 32] = sprintf("%c", c)
      for (i = 0; i < n; i++) {
        len = 1 + rnd(98)
        s = ""
        for (k = 0; k < len; k++) s = s ch[rnd(95)]
        print s
      }
    }'
}

# shaped_lines SHAPE N SEED: N lines of one of the shapes of sorted input
# that real texts have, from rnd alone:
#   inorder  a log in time order: a 10-digit count rising by 1 to 9 a line,
#            a blank, 1 to 60 printable characters (keys strictly increasing)
#   reverse  the same lines, last first
#   five     5 lines of 1 to 98 printable characters drawn once, each line
#            one of them at random
#   prefix44 a 44-character prefix drawn once, shared by every line, then 1
#            to 54 printable characters
shaped_lines() {
  awk -v shape="$1" -v n="$2" -v seed="$3" "$AWK_TEXT"'
    function tail(len,   s, k) { s = ""; for (k = 0; k < len; k++) s = s ch[rnd(95)]; return s }
    BEGIN {
      x = seed
      for (c = 32; c < 127; c++) ch[c - 32] = sprintf("%c", c)
      if (shape == "inorder" || shape == "reverse") {
        t = 0
        for (i = 0; i < n; i++) { t += 1 + rnd(9); line[i] = sprintf("%010d ", t) tail(1 + rnd(60)) }
        for (i = 0; i < n; i++) print line[shape == "inorder" ? i : n - 1 - i]
      } else if (shape == "five") {
        for (v = 0; v < 5; v++) pick[v] = tail(1 + rnd(98))
        for (i = 0; i < n; i++) print pick[rnd(5)]
      } else if (shape == "prefix44") {
        p = tail(44)
        for (i = 0; i < n; i++) print p tail(1 + rnd(54))
      } else {
        print "shaped_lines: no shape " shape > "/dev/stderr"
        exit 1
      }
    }'
}

# elapsed COMMAND...: runs COMMAND and prints its wall-clock seconds.
elapsed() {
  _start=${EPOCHREALTIME:-$(date +%s.%N)}
  "$@"
  _end=${EPOCHREALTIME:-$(date +%s.%N)}
  awk -v a="$_start" -v b="$_end" 'BEGIN { printf "%.4f\n", b - a }'
}

# median: the median of the numbers on standard input, one a line.
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The results that bench/chart.py draws beside the README, kept in
# bench/results.tsv (BENCH_RESULTS names another file): for each
# benchmark, one line on the machine it ran on and one for each case, with
# the median seconds of ours and of the host's program.
results=${BENCH_RESULTS:-$root/bench/results.tsv}

# record_machine BENCH: forgets BENCH's earlier lines and records the
# machine, its load as the run starts and the date.
record_machine() {
  touch "$results"
  grep -v "^$1	" "$results" >"$results.tmp" || true
  mv "$results.tmp" "$results"
  _cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
  printf '%s\tmachine\t%s, %s processors, %s GiB; load %s; %s\n' "$1" "${_cpu:-unknown processor}" \
    "$(nproc)" "$(awk '/^MemTotal/ { printf "%d", $2 / 1048576 }' /proc/meminfo)" \
    "$(cut -d ' ' -f 1-3 /proc/loadavg)" "$(date -u +%Y-%m-%d)" >>"$results"
}

# record BENCH CASE OURS PEER PEER_SECONDS: one case's medians.
record() {
  printf '%s\tcase\t%s\t%s\t%s\t%s\n' "$@" >>"$results"
}
