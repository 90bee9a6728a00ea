"""A standing cluster on 127.0.0.1, as the page starts one: `dask scheduler`
and two `dask worker` processes. The workers import the
runner's package from its source directory and have a TMPDIR of their own,
so that a test can see what a run leaves on them.

  python3 standing.py start DIR PACKAGE_DIR    started, its state in DIR
  python3 standing.py stop DIR                 stopped, DIR removed

CTest starts one for all the groups of the runner's tests (a fixture);
dask_test.py run alone starts its own.
"""

import importlib.util
import json
import os
import shutil
import signal
import subprocess
import sys
import time

WORKERS = 2
# Threads for each worker: the groups that share the cluster run side by
# side.
THREADS = 2


class Cluster:
    def __init__(self, workdir, package_dir):
        """Started, or every process it started stopped and the error
        raised."""
        self.workdir = workdir
        self.file = os.path.join(workdir, "scheduler.json")
        self.tmpdir = os.path.join(workdir, "worker-tmp")
        os.makedirs(self.tmpdir, exist_ok=True)
        env = dict(os.environ, PYTHONPATH=package_dir, TMPDIR=self.tmpdir)
        log = open(os.path.join(workdir, "cluster.log"), "ab")
        quiet = dict(stdin=subprocess.DEVNULL, stdout=log, stderr=log, env=env,
                     start_new_session=True)
        self.processes = []
        try:
            self.processes.append(subprocess.Popen(
                ["dask", "scheduler", "--host", "127.0.0.1", "--port", "0", "--no-dashboard",
                 "--scheduler-file", self.file], **quiet))
            for _ in range(WORKERS):
                self.processes.append(subprocess.Popen(
                    ["dask", "worker", "--scheduler-file", self.file, "--host", "127.0.0.1",
                     "--nthreads", str(THREADS), "--no-dashboard", "--local-directory", workdir],
                    **quiet))
            self.address = self.wait()
        except BaseException:
            self.stop()
            raise
        finally:
            log.close()

    def wait(self):
        deadline = time.monotonic() + 60
        while not os.path.exists(self.file):
            if time.monotonic() > deadline or self.processes[0].poll() is not None:
                raise RuntimeError("the scheduler did not start")
            time.sleep(0.05)
        from distributed import Client
        with Client(scheduler_file=self.file, timeout=60) as client:
            client.wait_for_workers(WORKERS, timeout=60)
            return client.scheduler.address

    def pids(self):
        return [p.pid for p in self.processes]

    def stop(self):
        stop_groups(self.pids())


def stop_groups(pids):
    """Each process's group sent SIGTERM, and waited for."""
    for pid in reversed(pids):
        try:
            os.killpg(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    for pid in pids:
        try:
            os.waitpid(pid, 0)
        except ChildProcessError:  # not ours: wait until it is gone
            deadline = time.monotonic() + 30
            while os.path.exists(f"/proc/{pid}") and time.monotonic() < deadline:
                time.sleep(0.05)


def state(workdir):
    with open(os.path.join(workdir, "state.json")) as f:
        return json.load(f)


if __name__ == "__main__":
    command, workdir = sys.argv[1:3]
    if command == "start":
        if importlib.util.find_spec("distributed") is None:
            sys.exit(0)  # the groups say they are skipped
        shutil.rmtree(workdir, ignore_errors=True)
        os.makedirs(workdir)
        cluster = Cluster(workdir, sys.argv[3])
        with open(os.path.join(workdir, "state.json"), "w") as f:
            json.dump({"address": cluster.address, "tmpdir": cluster.tmpdir,
                       "pids": cluster.pids()}, f)
    else:
        if os.path.exists(os.path.join(workdir, "state.json")):
            stop_groups(state(workdir)["pids"])
        shutil.rmtree(workdir, ignore_errors=True)
