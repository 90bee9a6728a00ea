# What the bracetools-dask benchmarks share (sourced after lib.sh).

# package_dir RUNNER: the directory holding the runner's Python package, as
# the runner finds it: beside it (the source tree) or in
# ../lib/python3/dist-packages (an installed tree, the unpacked .tar.gz);
# nothing for a runner of one file, whose tasks go to the workers by value.
package_dir() {
  local here d
  here=$(dirname "$(realpath "$1")")
  for d in "$here" "$here/../lib/python3/dist-packages"; do
    if [ -d "$d/bracetools_dask" ]; then realpath "$d"; return; fi
  done
}

# cluster_scratch NAME: a scratch directory for the run under bench/out, in
# scratch; at exit the processes of the cluster started in it are stopped
# and it is removed.
cluster=()
cluster_scratch() {
  scratch=$(mktemp -d "$out/$1.XXXXXX")
  trap cluster_finish EXIT
}
cluster_finish() {
  [ ${#cluster[@]} -eq 0 ] || kill "${cluster[@]}" 2>/dev/null || true
  wait
  rm -rf "$scratch"
}

# start_cluster DIR N [PACKAGE_DIR...]: a standing cluster on 127.0.0.1, as a
# user starts one (dask scheduler, dask worker), of N single-threaded worker
# processes whose Python path holds the packages given; its files in DIR.
# Appends its processes to the array cluster and sets address.
start_cluster() {
  local dir=$1 n=$2
  shift 2
  local path
  path=$(IFS=:; echo "$*")
  dask scheduler --host 127.0.0.1 --port 0 --no-dashboard \
    --scheduler-file "$dir/scheduler.json" >"$dir/scheduler.log" 2>&1 &
  cluster+=($!)
  PYTHONPATH=$path dask worker --scheduler-file "$dir/scheduler.json" --host 127.0.0.1 \
    --nworkers "$n" --nthreads 1 --no-dashboard --local-directory "$dir" \
    >"$dir/worker.log" 2>&1 &
  cluster+=($!)
  address=$(/usr/bin/python3 - "$dir/scheduler.json" "$n" 2>/dev/null <<'PY'
import os, sys, time
from distributed import Client
deadline = time.monotonic() + 60
while not os.path.exists(sys.argv[1]) and time.monotonic() < deadline:
    time.sleep(0.05)
with Client(scheduler_file=sys.argv[1], timeout=60) as c:
    c.wait_for_workers(int(sys.argv[2]), timeout=60)
    print(c.scheduler.address)
PY
) || { tail -n 5 "$dir"/*.log >&2; echo "the cluster did not start" >&2; exit 1; }
}

# shard_count FILE BYTES: the shards bracetools-dask cuts FILE into with
# --shard-size BYTES.
shard_count() {
  /usr/bin/python3 -B -c '
import sys
sys.path.insert(0, sys.argv[1])
from bracetools_dask.plan import plan
print(len(plan([sys.argv[2]], int(sys.argv[3]))))' "$root/scale" "$1" "$2"
}
