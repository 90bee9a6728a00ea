#!/usr/bin/env bash
# Benchmark, not a test: the peak memory of bracetools-dask's workers for
# sort, index and find on about 88 MB and 176 MB of text, to show whether it
# grows with the input. Each run is `--local 4 --shard-size 4194304`; while
# it runs, every process under the runner is looked at every 50 ms and its
# peak resident size (VmHWM, which the kernel keeps) noted:
#
#   worker   the largest peak of the four worker processes
#   program  the largest peak seen of a program run on a worker (rotix,
#            sort, ...; one that lives less than 50 ms may be missed)
#   client   the runner's own peak
#
# Each figure is the median of BENCH_REPS runs (default 3), the runners
# taking turns; BENCH_SIZES gives other sizes in MB (default "88 176"). The outputs are checked against the programs on one machine:
# find's and index's bytes, sort's line count (its order is the tests').
#
# Usage: bench/daskmem.sh [bindir] [runner...]
#   bindir   default build/bin
#   runner   one or more bracetools-dask scripts to measure side by side
#            (default scale/bracetools-dask), such as an older one:
#            git show OLD:scale/bracetools-dask >/tmp/old; bench/daskmem.sh build/bin /tmp/old scale/bracetools-dask
set -euo pipefail
export LC_NUMERIC=C

. "$(dirname "$0")/lib.sh"
bindir=$(cd "${1:-$root/build/bin}" && pwd)
shift || true
runners=("$@")
[ ${#runners[@]} -gt 0 ] || runners=("$root/scale/bracetools-dask")
reps=${BENCH_REPS:-3}
needs "$bindir/find" "$bindir/sort" "$bindir/rotix" "$bindir/ixlay"
/usr/bin/python3 -c 'import distributed' 2>/dev/null ||
  { echo "daskmem.sh: Debian's python3-distributed is needed" >&2; exit 1; }

scratch=$(mktemp -d "$out/daskmem.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# peaks COMMAND...: runs COMMAND with its output to $scratch/got and prints
# "worker program client" peaks in MB and its wall seconds.
peaks() {
  /usr/bin/python3 - "$scratch/got" "$@" <<'EOF'
import os, subprocess, sys, time

def hwm(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) * 1024
    except OSError:
        pass
    return 0

def children():
    """pid: (ppid, cmdline) of every process."""
    table = {}
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/stat") as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                table[int(pid)] = (ppid, f.read())
        except (OSError, ValueError, IndexError):
            pass
    return table

start = time.monotonic()
with open(sys.argv[1], "wb") as out:
    run = subprocess.Popen(sys.argv[2:], stdout=out)
    workers, programs, client = {}, {}, 0
    while run.poll() is None:
        table = children()
        under = {run.pid}
        for _ in range(4):  # the runner, its workers, their programs, a pipe's
            under |= {p for p, (pp, _) in table.items() if pp in under}
        for pid in under - {run.pid}:
            kind = workers if b"spawn_main" in table[pid][1] else programs
            kind[pid] = max(kind.get(pid, 0), hwm(pid))
        client = max(client, hwm(run.pid))
        time.sleep(0.05)
if run.returncode:
    sys.exit(f"daskmem.sh: {sys.argv[2:]} ended with status {run.returncode}")
mb = lambda d: max(d.values(), default=0) / 1e6
print(f"{mb(workers):.0f} {mb(programs):.0f} {client / 1e6:.0f} "
      f"{time.monotonic() - start:.1f}")
EOF
}

printf 'load before: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-9s %4s %-28s %9s %9s %9s %8s  %s\n' program MB runner worker program client seconds output
for mb in ${BENCH_SIZES:-88 176}; do
  text=$out/daskmem-$mb.txt
  keeptext "$text" "$text.seed" 20270102 words $((mb * 1000000)) 20270102
  "$bindir/find" harbour "$text" >"$scratch/find.want"
  "$bindir/rotix" <"$text" | "$bindir/sort" | "$bindir/ixlay" >"$scratch/index.want"
  for program in sort index find; do
    case $program in
      sort) words=(sort "$text") ;;
      index) words=(index "$text") ;;
      find) words=(find harbour "$text") ;;
    esac
    declare -A W=() P=() C=() S=() same=()
    for ((r = 0; r < reps; r++)); do
      for i in "${!runners[@]}"; do
        got=$(peaks /usr/bin/python3 "${runners[i]}" --local 4 --shard-size 4194304 \
          --bindir "$bindir" "${words[@]}")
        read -r w p c s <<<"$got"
        W[$i]+="$w " P[$i]+="$p " C[$i]+="$c " S[$i]+="$s "
        if [ $program = sort ]; then
          [ "$(wc -l <"$scratch/got")" = "$(wc -l <"$text")" ] || same[$i]=DIFFER
        else
          cmp -s "$scratch/got" "$scratch/$program.want" || same[$i]=DIFFER
        fi
      done
    done
    for i in "${!runners[@]}"; do
      ok=identical
      [ $program != sort ] || ok="same count"
      printf '%-9s %4d %-28s %9s %9s %9s %8s  %s\n' "$program" "$mb" \
        "$(printf %s "${runners[i]}" | tail -c 28)" "$(printf '%s\n' ${W[$i]} | median)" \
        "$(printf '%s\n' ${P[$i]} | median)" "$(printf '%s\n' ${C[$i]} | median)" \
        "$(printf '%s\n' ${S[$i]} | median)" "${same[$i]:-$ok}"
    done
  done
done
printf 'load after: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
