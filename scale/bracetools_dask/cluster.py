"""The cluster a run works on, and the run's scratch directory."""

import logging
import math
import os
import shutil
import socket
import sys
import tempfile
import time
import warnings
from urllib.parse import urlsplit

from . import ME, fail

# How long a run waits for a first worker before it says so.
QUIET_WAIT = 3


def local_workers():
    """One worker for each processor this process may run on."""
    return len(os.sched_getaffinity(0))


def make_scratch(scheduler, scratch, program):
    """The run's scratch directory, private to it (mode 0700, a name of its
    own): in scratch, else for a local cluster in TMPDIR, which all its
    workers share, else in the current directory, which every worker already
    shares. sort and index part their lines through it, and their programs
    have their TMPDIR in it; a local cluster's workers keep their own files
    in it; other runs need none."""
    if scheduler and program not in ("sort", "index"):
        return None
    parent = os.path.abspath(scratch or (os.getcwd() if scheduler else tempfile.gettempdir()))
    try:
        made = tempfile.mkdtemp(prefix=f"{ME}.", dir=parent)
    except OSError as e:
        raise fail(f"{parent}: {e.strerror}") from None
    os.mkdir(os.path.join(made, "tmp"))
    return made


def remove_scratch(scratch):
    """The scratch directory and all in it removed. A task of a cluster that
    runs on after the run has let it go may add a file while the directory
    is emptied, so it is tried again; once it is gone, no task can."""
    why = []
    for _ in range(100):
        shutil.rmtree(scratch, onerror=lambda fn, path, info: why.append(info[1]))
        if not os.path.lexists(scratch):
            return
        time.sleep(0.1)
    reason = next((e.strerror for e in reversed(why) if getattr(e, "strerror", None)), None)
    raise fail(f"{scratch}: could not be removed" + (f": {reason}" if reason else ""))


def quiet_distributed():
    """The cluster's own logs and warnings are not this run's messages (its
    warning of a large task graph, say, would echo the user's data): they
    never reach the error stream."""
    warnings.simplefilter("ignore")
    for name in ("distributed", "asyncio", "tornado", "bokeh"):
        logger = logging.getLogger(name)
        logger.handlers = [logging.NullHandler()]
        logger.propagate = False


def reachable(address):
    """A refused TCP connection said at once, not after the client's
    timeout."""
    parts = urlsplit(address if "://" in address else f"tcp://{address}")
    if parts.scheme != "tcp" or not parts.hostname:
        return
    try:
        port = parts.port or 8786
        socket.create_connection((parts.hostname, port), timeout=10).close()
    except ValueError:
        return  # not a port: the client says what is wrong
    except OSError as e:
        raise fail(f"{address}: {e.strerror or e}") from None


def connect(scheduler, local, scratch):
    """A client of the scheduler named, or of a local cluster of local
    workers on 127.0.0.1 only: the client and the local cluster (or None)."""
    try:
        from distributed import Client, LocalCluster
    except ImportError as e:
        raise fail(f"{e.msg}: install Debian's python3-distributed") from None
    quiet_distributed()
    if scheduler:
        reachable(scheduler)
        try:
            return Client(scheduler, timeout=10), None
        except OSError as e:
            raise fail(f"{scheduler}: {e}") from None
    # The local cluster's processes write their logs, and the tracebacks of
    # their shutdown, on the standard error they inherit: they get none of
    # ours, which is kept for the run's own messages.
    ours = os.dup(2)
    quiet = os.open(os.devnull, os.O_WRONLY)
    os.dup2(quiet, 2)
    os.close(quiet)
    sys.stderr = open(ours, "w", closefd=True)
    cluster = LocalCluster(n_workers=local or local_workers(), threads_per_worker=1,
                           processes=True, host="127.0.0.1", dashboard_address="127.0.0.1:0",
                           worker_dashboard_address="127.0.0.1:0", local_directory=scratch,
                           silence_logs=logging.CRITICAL)
    return Client(cluster), cluster


def wait_for_workers(client, address, wait):
    """Once a worker has joined, or ChildProcessError after wait seconds
    (None: no limit); one line on the error stream after a few seconds
    without one."""
    from distributed import TimeoutError as Timeout
    try:
        client.wait_for_workers(1, timeout=QUIET_WAIT if wait is None else min(wait, QUIET_WAIT))
        return
    except (Timeout, TimeoutError):
        pass
    if wait is not None and wait <= QUIET_WAIT:
        raise fail(f"{address}: no worker joined in {wait} s")
    print(f"{ME}: waiting for workers on {address}", file=sys.stderr, flush=True)
    try:
        client.wait_for_workers(1, timeout=None if wait is None else wait - QUIET_WAIT)
    except (Timeout, TimeoutError):
        raise fail(f"{address}: no worker joined in {wait} s") from None


def threads_of(client):
    return max(1, sum(client.nthreads().values()))


def shard_size_for(client, total):
    """A sixteenth of the smallest worker's memory for one thread, and no
    more than gives each thread four shards."""
    workers = client.scheduler_info()["workers"].values()
    threads = max(1, sum(w["nthreads"] for w in workers))
    budgets = [w["memory_limit"] // max(1, w["nthreads"]) for w in workers if w["memory_limit"]]
    budget = min(budgets) if budgets else 1 << 30
    return max(1 << 20, min(budget // 16, math.ceil(total / (4 * threads))))
