"""Black-box tests of bracetools-dask: every program over shards on a small
cluster against the same program on one machine.

  python3 dask_test.py SCRIPT BINDIR SQUEEZE [unittest arguments]

SCRIPT is scale/bracetools-dask, BINDIR the built programs, SQUEEZE the
test squeezer. Most cases share one scheduler with two workers, started as a
user starts them (dask scheduler, dask worker); the lost-worker cases start
their own with --local.
"""

import collections
import concurrent.futures
import contextlib
import functools
import importlib.util
import json
import os
import pty
import random
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

SCRIPT, BINDIR, SQUEEZE = (os.path.abspath(a) for a in sys.argv[1:4])
PYTHON = "/usr/bin/python3"
PACKAGE_DIR = os.path.dirname(SCRIPT)
sys.path.insert(0, PACKAGE_DIR)
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import standing  # noqa: E402
from bracetools_dask.keys import sort_key  # noqa: E402
scheduler = None


def program(name, args=(), data=b""):
    """One machine's answer: the built program on data."""
    done = subprocess.run([os.path.join(BINDIR, name), *args], input=data,
                          capture_output=True, check=True)
    return done.stdout


def one_machine_index(data):
    return program("ixlay", data=program("sort", data=program("rotix", data=data)))


def lines_of(text):
    return text.split(b"\n")[:-1]


class Attached:
    """The standing cluster CTest started for every group."""

    def __init__(self, workdir):
        found = standing.state(workdir)
        self.address, self.tmpdir = found["address"], found["tmpdir"]

    def stop(self):
        pass


def setUpModule():
    global scheduler, workdir
    workdir = tempfile.TemporaryDirectory()
    shared = os.environ.get("BRACETOOLS_DASK_CLUSTER")
    try:
        scheduler = Attached(shared) if shared else standing.Cluster(workdir.name, PACKAGE_DIR)
    except BaseException:
        workdir.cleanup()
        raise


def tearDownModule():
    scheduler.stop()
    workdir.cleanup()


def wrapped_bindir(parent, wrapped, body):
    """A directory of the programs in parent, the program wrapped run
    after body (sh)."""
    bindir = os.path.join(parent, f"bin-{wrapped}")
    os.mkdir(bindir)
    for name in os.listdir(BINDIR):
        os.symlink(os.path.join(BINDIR, name), os.path.join(bindir, name))
    os.remove(os.path.join(bindir, wrapped))
    with open(os.path.join(bindir, wrapped), "w") as f:
        f.write(f"#!/bin/sh\n{body}\nexec {os.path.join(BINDIR, wrapped)} \"$@\"\n")
    os.chmod(os.path.join(bindir, wrapped), 0o755)
    return bindir


# A wrapped program that says it has started (a file in the barrier
# directory) and then waits until its run's scratch directory, where its
# TMPDIR is, is gone: a run stopped meanwhile is stopped while the program
# is under way, however loaded the machine.
HELD = 'touch "{barrier}/$$"; while [ -d "$TMPDIR" ]; do sleep 0.02; done'
# A wrapped sort that is under way with run files: it is given all of its
# range's lines, but its input stays open until its run's scratch directory
# is gone, so that the sort holds files in its private directory (in its
# TMPDIR) meanwhile. It says that it has started (a file in {started}) and
# that a sort of its run holds run files (a file in {barrier}). The sort
# that the runner tries on empty input, whose TMPDIR is none of the runs',
# runs at once.
SPILLED = ('case "$TMPDIR" in "{scratches}"*) ;; *) exec {sort} "$@" ;; esac; '
           'touch "{started}/$$"; {{ cat; until ls "$TMPDIR"/*/* >/dev/null 2>&1 || '
           '[ ! -d "$TMPDIR" ]; do sleep 0.02; done; touch "{barrier}/$$"; '
           'while [ -d "$TMPDIR" ]; do sleep 0.02; done; }} | {sort} "$@"; exit $?')


def wait_for_entry(directory, process):
    """Once directory has an entry; the process must not end first."""
    while not os.listdir(directory):
        if process.poll() is not None:
            raise AssertionError(f"ended with {process.returncode} before the barrier: "
                                 f"{process.stderr.read()!r}")
        time.sleep(0.01)


class Case(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def files(self, group, *contents):
        """Files holding contents, in a directory of the group; their paths."""
        paths = []
        os.makedirs(os.path.join(self.dir.name, group), exist_ok=True)
        for i, data in enumerate(contents):
            paths.append(os.path.join(self.dir.name, group, f"in{i}.txt"))
            with open(paths[-1], "wb") as f:
                f.write(data)
        return paths

    def dask(self, *words, shard=None, cluster=None, bindir=BINDIR, check=True):
        """bracetools-dask's run: its status, output and error stream."""
        options = ["--scheduler", scheduler.address] if cluster is None else cluster
        if shard:
            options += ["--shard-size", str(shard)]
        done = subprocess.run([PYTHON, SCRIPT, *options, "--bindir", bindir, *words],
                              capture_output=True, timeout=300)
        if check:
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertEqual(done.stderr, b"")
        return done

    def check_runs(self, runs, check=None):
        """Runs (label, want, words, shard), several at a time on the shared
        cluster; each run's output must be want, or pass check(got, want)."""
        with concurrent.futures.ThreadPoolExecutor(6) as pool:
            done = list(pool.map(lambda r: self.dask(*r[2], shard=r[3], check=False), runs))
        for (label, want, words, shard), got in zip(runs, done):
            with self.subTest(label, words=words[:2], shard=shard):
                self.assertEqual((got.returncode, got.stderr), (0, b""))
                if check:
                    check(got.stdout, want)
                else:
                    self.assertEqual(got.stdout, want)


# Inputs that put every edge under small shards: lines that cross a would-be
# shard edge, a last line without its line end (also of a file that is not
# the last, so that it runs on into the next file), empty files, a file
# smaller than a shard, a line longer than a shard, bytes that are data.
EDGES = {
    "many lines": [b"".join(b"line %d of words\n" % i for i in range(300))],
    "unterminated last": [b"one two\nthree", b"four\n\nfive six"],
    "word runs on": [b"alpha be", b"ta gamma\n", b"x"],
    "empty files": [b"", b"", b""],
    "empty among": [b"", b"a b\n", b"", b"c\n", b""],
    "smaller than a shard": [b"a\n", b"bb\n"],
    "line longer than a shard": [b"short\n" + b"w " * 200 + b"\nend\n"],
    "data bytes": [b"\x00\xff \r\n\x1a\tx\x00\n", b"\r\r\n"],
    "blank ends": [b"a \n\t", b" b\n"],
}
SHARDS = (1, 7, 64, 1 << 20)


def some_shards(contents):
    """Shard sizes for sort and the index, whose every shard sends a piece to
    every key range: about six shards, and one."""
    return (max(8, sum(map(len, contents)) // 6), 1 << 20)


class Counters(Case):
    def test_the_number_the_program_gives_on_the_concatenation(self):
        runs = []
        for name, contents in EDGES.items():
            paths = self.files(name, *contents)
            for counter in ("rowtally", "termtally", "glyphtally"):
                want = program(counter, data=b"".join(contents))
                runs += [(name, want, [counter, *paths], shard) for shard in SHARDS]
        self.check_runs(runs)


class Find(Case):
    def one_machine(self, pattern, paths):
        done = subprocess.run([os.path.join(BINDIR, "find"), pattern, *paths],
                              capture_output=True, check=True)
        return done.stdout

    def test_the_bytes_of_find_on_one_machine(self):
        # Quoted for the filters' command line, as a user quotes "*" and "?".
        patterns = ("o", "$", '"x*"', "%a")
        runs = []
        for name, contents in EDGES.items():
            for files in (contents[:1], contents):
                paths = self.files(f"{name} {len(files)}", *files)
                for pattern in patterns:
                    want = self.one_machine(pattern, paths)
                    runs += [(name, want, ["find", pattern, *paths], shard) for shard in (1, 64)]
        self.check_runs(runs)

    def test_numbers_past_three_columns_go_on_across_shards(self):
        paths = self.files("numbers", b"".join(b"%d\n" % i for i in range(1, 2500)),
                           b"1\n2\n")
        want = self.one_machine("1", paths)
        self.assertIn(b"1000:1000\n", want)
        self.assertEqual(self.dask("find", "1", *paths, shard=500).stdout, want)


class Sort(Case):
    def check_sorted(self, got, want):
        """The same lines as one machine's sort (want: its input and key
        positions), with the keys in order."""
        data, start, end = want
        self.assertEqual(sorted(lines_of(got)),
                         sorted(lines_of(program("sort", [str(start), str(end)], data))))
        keys = [sort_key(line + b"\n", (start, end)) for line in lines_of(got)]
        self.assertEqual(keys, sorted(keys))

    def test_keys_in_sort_order(self):
        rng = random.Random(7)
        alphabet = b"ab\x00\xff \t\r"
        text = b"".join(bytes(rng.choice(alphabet) for _ in range(rng.randrange(6))) + b"\n"
                        for _ in range(400))
        paths = self.files("keys", text[:1000], text[1000:])
        runs = [("keys", (text, start, end), ["sort", str(start), str(end), *paths], shard)
                for start, end in ((1, 100), (2, 2), (1, 1), (3, 4), (1, 3), (200, 300))
                for shard in (300, 1 << 20)]
        self.check_runs(runs, self.check_sorted)

    def test_edges_against_the_concatenation(self):
        runs = []
        for name, contents in EDGES.items():
            paths = self.files(name, *contents)
            runs += [(name, (b"".join(contents), 1, 100), ["sort", *paths], shard)
                     for shard in some_shards(contents)]
        self.check_runs(runs, self.check_sorted)

    def test_whole_line_keys_give_one_machines_bytes(self):
        # Lines shorter than the key have equal keys only when they are equal.
        lines = [b"%x %s" % (i * 7919 % 1000, b"z" * (i % 9)) for i in range(1000)]
        data = b"\n".join(lines) + b"\n"
        paths = self.files("whole", data[:5000], data[5000:])
        self.assertEqual(self.dask("sort", *paths, shard=200).stdout, program("sort", data=data))

    def test_equal_keys_fall_in_one_range(self):
        # Every line has key "k": whatever the sample, one range takes them all.
        data = b"".join(b"k%d\n" % i for i in range(500))
        got = self.dask("sort", "1", "1", *self.files("equal", data), shard=50).stdout
        self.check_sorted(got, (data, 1, 1))


class Index(Case):
    def test_one_machines_index(self):
        titles = b"".join(b"The %d harbour of %s and ledger %d\n" % (i, b"ab"[i % 2:], i % 13)
                          for i in range(300))
        runs = []
        for name, contents in dict(EDGES, titles=[titles[:4000], titles[4000:]]).items():
            paths = self.files(name, *contents)
            want = one_machine_index(b"".join(contents))
            runs += [(name, want, ["index", *paths], shard) for shard in some_shards(contents)]
        self.check_runs(runs)


class Detamp(Case):
    def squeezed(self, name, data, *options):
        source = os.path.join(self.dir.name, name)
        with open(source, "wb") as f:
            f.write(data)
        target = source + ".tqt"
        subprocess.run([SQUEEZE, *options, source, target], check=True)
        os.remove(source)
        return os.path.basename(target)

    def test_each_restored_as_detamp_alone_would(self):
        inputs = [self.squeezed("a.txt", b"first\n" * 100),
                  self.squeezed("b.txt", b""),
                  self.squeezed("c.txt", bytes(range(256)) * 9, "-p"),
                  self.squeezed("d.txt", b"bad sum\n", "-x"),
                  "missing.tqt"]
        with open(os.path.join(self.dir.name, "short.tqt"), "wb") as f:
            f.write(b"\x76\xff\x00")
        inputs.append("short.tqt")
        # Both restore into out/, as the report names it; one machine's
        # files are moved aside first.
        out = os.path.join(self.dir.name, "out")
        os.mkdir(out)
        want_out, want_err, want_status = b"", b"", 0
        for name in inputs:
            done = subprocess.run([os.path.join(BINDIR, "detamp"), name, "out/"],
                                  cwd=self.dir.name, capture_output=True)
            want_out += done.stdout
            want_err += done.stderr
            want_status = want_status or done.returncode
        self.assertEqual(want_status, 1)
        alone, cluster = os.path.join(self.dir.name, "alone"), out
        os.rename(out, alone)
        os.mkdir(out)
        done = subprocess.run([PYTHON, SCRIPT, "--scheduler", scheduler.address,
                               "--bindir", BINDIR, "detamp", *inputs, "out/"],
                              cwd=self.dir.name, capture_output=True, timeout=300)
        self.assertEqual((done.returncode, done.stdout, done.stderr),
                         (1, want_out, want_err))
        self.assertEqual(sorted(os.listdir(cluster)), sorted(os.listdir(alone)))
        self.assertEqual(len(os.listdir(alone)), 4)
        for name in os.listdir(alone):
            with open(os.path.join(alone, name), "rb") as a, \
                 open(os.path.join(cluster, name), "rb") as c:
                self.assertEqual(c.read(), a.read(), name)
            if name in ("A.TXT", "B.TXT"):  # the files that take their stored date
                self.assertEqual(os.stat(os.path.join(cluster, name)).st_mtime,
                                 os.stat(os.path.join(alone, name)).st_mtime, name)


# A scheduler nobody listens on: a run that got as far as the cluster would
# say it cannot reach it, so the program's own message shows the check came
# first.
NOWHERE = ["--scheduler", "tcp://127.0.0.1:9"]


class BadInput(Case):
    def test_one_line_and_status_1_before_any_work(self):
        path = self.files("bad", b"a\n")[0]
        missing = os.path.join(self.dir.name, "missing")
        cases = [
            (["find", "[a", path], b"find: illegal pattern\n"),
            (["find", "a", path, missing], b"find: %s: No such file or directory\n"
             % missing.encode()),
            (["rowtally", missing], b"rowtally: %s: No such file or directory\n"
             % missing.encode()),
            (["sort", "0", path], b"Invalid Argument. Syntax: sort [startpos] [endpos]\n"),
            (["sort", "5", "3", path], b"Invalid Argument. Syntax: sort [startpos] [endpos]\n"),
            (["sort", "150", path], b"Invalid Argument. Syntax: sort [startpos] [endpos]\n"),
            (["index", self.dir.name], b"index: %s: Is a directory\n" % self.dir.name.encode()),
        ]
        for words, message in cases:
            with self.subTest(words=words):
                done = self.dask(*words, cluster=NOWHERE, check=False)
                self.assertEqual((done.returncode, done.stdout, done.stderr), (1, b"", message))

    def test_files_that_cannot_be_cut_into_shards(self):
        # A file that does not tell its size, and an output that would be
        # read back as input.
        path = self.files("bad", b"a\n")[0]
        fifo = os.path.join(self.dir.name, "fifo")
        os.mkfifo(fifo)
        cases = [["rowtally", "/proc/cpuinfo"], ["find", "a", path, "/dev/null"],
                 ["sort", fifo]]
        # A /sys file that claims a page and holds a few bytes.
        sysfile = "/sys/kernel/mm/transparent_hugepage/enabled"
        if os.path.exists(sysfile):
            cases.append(["find", "a", path, sysfile])
        for words in cases:
            with self.subTest(words=words):
                done = self.dask(*words, cluster=NOWHERE, check=False)
                self.assertEqual((done.returncode, done.stdout), (1, b""))
                self.assertEqual(done.stderr, b"bracetools-dask: %s: not a regular file with a "
                                 b"size, as shards need\n" % words[-1].encode())
        with open(path, "ab") as out:
            done = subprocess.run([PYTHON, SCRIPT, *NOWHERE, "--bindir", BINDIR, "find", "a", path],
                                  stdout=out, stderr=subprocess.PIPE, timeout=60)
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stderr, b"bracetools-dask: %s: input and output are the same file\n"
                         % path.encode())
        with open(path, "rb") as f:
            self.assertEqual(f.read(), b"a\n")

    def test_a_directory_without_the_programs(self):
        path = self.files("bad", b"a\n")[0]
        empty = os.path.join(self.dir.name, "nothing")
        os.mkdir(empty)
        for words, missing in ((["rowtally", path], "rowtally"), (["find", "a", path], "find"),
                               (["index", path], "rotix")):
            with self.subTest(words=words):
                done = self.dask(*words, cluster=NOWHERE, bindir=empty, check=False)
                self.assertEqual((done.returncode, done.stdout, done.stderr),
                                 (1, b"", b"bracetools-dask: %s: No such file or directory\n"
                                  % os.path.join(empty, missing).encode()))

    def test_a_closed_standard_output(self):
        path = self.files("bad", b"a\n")[0]
        for words in (["rowtally", path], ["detamp", path, self.dir.name]):
            with self.subTest(words=words):
                done = subprocess.run(["sh", "-c", 'exec "$@" >&-', "sh", PYTHON, SCRIPT,
                                       *NOWHERE, "--bindir", BINDIR, *words],
                                      stderr=subprocess.PIPE, timeout=60)
                self.assertEqual((done.returncode, done.stderr),
                                 (1, b"bracetools-dask: standard output: Bad file descriptor\n"))

    def test_a_reader_that_goes_ends_the_run_as_it_ends_the_program(self):
        path = self.files("pipe", b"a\n" * 1000)[0]
        for command in ([os.path.join(BINDIR, "find"), "a", path],
                        [PYTHON, SCRIPT, "--scheduler", scheduler.address, "--bindir", BINDIR,
                         "find", "a", path]):
            with self.subTest(command=command[-3:]):
                # The reader is gone before the run starts.
                reader, writer = os.pipe()
                os.close(reader)
                run = subprocess.Popen(command, stdout=writer, stderr=subprocess.PIPE)
                os.close(writer)
                self.assertEqual(run.stderr.read(), b"")
                self.assertEqual(run.wait(timeout=300), -signal.SIGPIPE)

    def test_command_line_mistakes(self):
        path = self.files("bad", b"a\n")[0]
        for words in (["rowtally"], ["find", "a"], ["sort", "1"], ["rotix", path], [],
                      ["--local", "0", "rowtally", path], ["--shard-size", "x", "rowtally", path],
                      ["--bogus", "1", "rowtally", path],
                      ["--local", "2", "--scheduler", "x", "rowtally", path],
                      ["--scheduler", "", "rowtally", path],
                      ["--local", "\u0663", "rowtally", path],
                      ["--shard-size", "\u00b2", "rowtally", path], ["srot", path]):
            with self.subTest(words=words):
                done = self.dask(*words, cluster=[], check=False)
                self.assertEqual(done.returncode, 1)
                self.assertEqual(done.stdout, b"")
                self.assertEqual(done.stderr.count(b"\n"), 1, done.stderr)

    def test_an_unreachable_scheduler(self):
        done = self.dask("rowtally", self.files("bad", b"a\n")[0], cluster=NOWHERE, check=False)
        self.assertEqual((done.returncode, done.stdout), (1, b""))
        self.assertEqual(done.stderr.count(b"\n"), 1, done.stderr)
        self.assertTrue(done.stderr.startswith(b"bracetools-dask: "), done.stderr)


class LostWorker(Case):
    """Workers killed under a run: it is retried, or ends with one line."""

    def slow_bindir(self, body, name="find"):
        """A directory of the programs, the program name wrapped in body (sh)."""
        return wrapped_bindir(self.dir.name, name, body)

    def workers(self, runner):
        """The worker processes of a local cluster under runner."""
        found = []
        for pid in os.listdir("/proc"):
            try:
                with open(f"/proc/{pid}/stat") as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    cmdline = f.read()
            except (OSError, ValueError, IndexError):
                continue
            if ppid == runner.pid and b"spawn_main" in cmdline:
                found.append(int(pid))
        return found

    def test_a_worker_killed_mid_run_changes_nothing(self):
        text = b"".join(b"%d harbour\n" % i for i in range(4000))
        paths = self.files("lost", text)
        want = program("find", ["7"], text)
        bindir = self.slow_bindir("sleep 0.1")
        runner = subprocess.Popen([PYTHON, SCRIPT, "--local", "3", "--bindir", bindir,
                                   "--shard-size", "400", "find", "7", *paths],
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        first = os.read(runner.stdout.fileno(), 1)  # the run is under way, and streams
        workers = self.workers(runner)
        self.assertEqual(len(workers), 3)
        os.kill(workers[0], signal.SIGKILL)
        rest, err = runner.communicate(timeout=300)
        self.assertEqual((runner.returncode, err), (0, b""))
        self.assertEqual(first + rest, want)

    def test_a_worker_killed_mid_sort_changes_nothing_and_leaves_nothing(self):
        text = b"".join(b"%d harbour\n" % (i * 7919 % 4000) for i in range(4000))
        paths = self.files("lost", text)
        scratch = os.path.join(self.dir.name, "scratch")
        os.mkdir(scratch)
        runner = subprocess.Popen([PYTHON, SCRIPT, "--local", "3", "--scratch", scratch,
                                   "--bindir", self.slow_bindir("sleep 0.2", "sort"),
                                   "--shard-size", "4000", "sort", *paths],
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        first = os.read(runner.stdout.fileno(), 1)  # the first range is written
        workers = self.workers(runner)
        self.assertEqual(len(workers), 3)
        os.kill(workers[0], signal.SIGKILL)
        rest, err = runner.communicate(timeout=300)
        self.assertEqual((runner.returncode, err), (0, b""))
        self.assertEqual(first + rest, program("sort", data=text))
        self.assertEqual(os.listdir(scratch), [])

    def test_a_run_that_cannot_complete_says_so(self):
        # This find takes its worker down with it, every time it is tried
        # there (not when the runner first tries the pattern).
        bindir = self.slow_bindir("grep -q spawn_main /proc/$PPID/cmdline && kill -9 $PPID")
        done = self.dask("find", "a", *self.files("bad", b"a\n"), cluster=["--local", "2"],
                         bindir=bindir, check=False)
        self.assertEqual((done.returncode, done.stdout), (1, b""))
        self.assertEqual(done.stderr.count(b"\n"), 1, done.stderr)
        self.assertTrue(done.stderr.startswith(b"bracetools-dask: the run cannot complete"),
                        done.stderr)

    def test_a_sort_that_cannot_complete_leaves_nothing(self):
        bindir = self.slow_bindir("grep -q spawn_main /proc/$PPID/cmdline && kill -9 $PPID",
                                  "sort")
        scratch = os.path.join(self.dir.name, "scratch")
        os.mkdir(scratch)
        done = self.dask("sort", *self.files("bad", b"b\na\n"), bindir=bindir, check=False,
                         cluster=["--local", "2", "--scratch", scratch])
        self.assertEqual((done.returncode, done.stdout), (1, b""))
        self.assertEqual(done.stderr.count(b"\n"), 1, done.stderr)
        self.assertEqual(os.listdir(scratch), [])


class Scratch(Case):
    """sort and index part their lines through a scratch directory of the
    run's own, and a local cluster keeps its workers' files there: nothing
    of it is left, however the run ends."""

    TEXT = b"".join(b"%d the harbour %d\n" % (i * 7919 % 3000, i % 7) for i in range(3000))

    def test_nothing_left_after_a_run(self):
        # Where the scratch goes by default: TMPDIR for a local cluster, the
        # current directory for a cluster joined; else where it is told.
        path = self.files("in", self.TEXT)[0]
        runs = []
        for words in (["sort", "2", "9", path], ["index", path], ["find", "harbour", path]):
            for where in ("local", "joined", "told"):
                parent = os.path.join(self.dir.name, f"{words[0]}-{where}")
                os.mkdir(parent)
                cluster = ["--scheduler", scheduler.address]
                if where == "local":
                    cluster = ["--local", "2"]
                if where == "told":
                    cluster = cluster + ["--scratch", parent]
                runs.append((words, where, parent, cluster))

        def one(run):
            words, where, parent, cluster = run
            return subprocess.run([PYTHON, SCRIPT, *cluster, "--bindir", BINDIR,
                                   "--shard-size", "5000", *words], capture_output=True,
                                  cwd=parent, env=dict(os.environ, TMPDIR=parent), timeout=300)

        with concurrent.futures.ThreadPoolExecutor(6) as pool:
            done = list(pool.map(one, runs))
        for (words, where, parent, _), got in zip(runs, done):
            with self.subTest(words[0], where=where):
                self.assertEqual((got.returncode, got.stderr), (0, b""))
                if words[0] == "sort":
                    Sort.check_sorted(self, got.stdout, (self.TEXT, 2, 9))
                elif words[0] == "index":
                    self.assertEqual(got.stdout, one_machine_index(self.TEXT))
                else:
                    self.assertEqual(got.stdout, program("find", ["harbour"], self.TEXT))
                self.assertEqual(os.listdir(parent), [])

    def test_nothing_left_after_a_program_fails(self):
        # Each program of the distributed sort fails once it is given lines
        # (not on the empty input the runner first tries sort's keys on).
        path = self.files("in", self.TEXT)[0]
        body = '[ -n "$(head -c 1)" ] && { echo "$0: broken" >&2; exit 1; }'
        for words, broken in ((["sort", path], "sort"), (["index", path], "rotix"),
                              (["index", path], "ixlay"), (["index", path], "sort")):
            with self.subTest(words[0], broken=broken):
                bindir = wrapped_bindir(self.dir.name, broken, body)
                scratch = os.path.join(self.dir.name, f"scratch-{broken}-{words[0]}")
                os.mkdir(scratch)
                done = self.dask(*words, shard=5000, bindir=bindir, check=False,
                                 cluster=["--scheduler", scheduler.address, "--scratch", scratch])
                self.assertEqual((done.returncode, done.stdout, done.stderr),
                                 (1, b"", b"%s: broken\n" % os.path.join(bindir, broken).encode()))
                self.assertEqual(os.listdir(scratch), [])
                shutil.rmtree(bindir)

    def test_nothing_left_after_signals(self):
        # The runner is stopped while its ranges are sorted on the standing
        # cluster, by one signal or a burst of them 0-10 ms apart, while a
        # sort on a worker holds run files: it ends by the first, and
        # neither its scratch nor anything on the workers is left, also once
        # the ranges' tasks on the workers have ended. Signals that come
        # together are taken lowest first, as by sort, so a mixed burst
        # opens with its lowest: the first taken is then the first sent
        # however loaded the machine.
        path = self.files("in", self.TEXT)[0]
        barrier, started = (os.path.join(self.dir.name, name) for name in ("barrier", "started"))
        os.mkdir(barrier)
        os.mkdir(started)
        bindir = wrapped_bindir(self.dir.name, "sort", SPILLED.format(
            barrier=barrier, started=started, sort=os.path.join(BINDIR, "sort"),
            scratches=os.path.join(self.dir.name, "scratch-")))
        rng = random.Random(5)
        bursts = ([signal.SIGINT], [signal.SIGTERM], [signal.SIGHUP],
                  [signal.SIGINT, signal.SIGTERM], [signal.SIGTERM, signal.SIGTERM, signal.SIGTERM],
                  [signal.SIGHUP, signal.SIGTERM, signal.SIGINT, signal.SIGTERM])
        for i, burst in enumerate(bursts):
            with self.subTest(signals=[signal.Signals(s).name for s in burst]):
                scratch = os.path.join(self.dir.name, f"scratch-{i}")
                os.mkdir(scratch)
                # Two shards, two ranges of some 1,500 lines, which sort
                # writes to run files.
                runner = subprocess.Popen(
                    [PYTHON, SCRIPT, "--scheduler", scheduler.address, "--scratch", scratch,
                     "--bindir", bindir, "--shard-size", str(len(self.TEXT) // 2), "sort", path],
                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                wait_for_entry(barrier, runner)
                for signum in burst:
                    runner.send_signal(signum)
                    time.sleep(rng.uniform(0, 0.01))
                self.assertEqual(runner.wait(timeout=300), -burst[0])
                self.assertEqual(runner.stderr.read(), b"")
                runner.stderr.close()
                self.assertEqual(os.listdir(scratch), [])
                for pid in os.listdir(started):
                    deadline = time.monotonic() + 60
                    while os.path.exists(f"/proc/{pid}") and time.monotonic() < deadline:
                        time.sleep(0.02)
                    self.assertFalse(os.path.exists(f"/proc/{pid}"), "a range's sort goes on")
                self.assertEqual(os.listdir(scheduler.tmpdir), [])
                for directory in (barrier, started):
                    for name in os.listdir(directory):
                        os.remove(os.path.join(directory, name))

    def test_nothing_left_after_signals_to_a_local_cluster(self):
        # The same on a local cluster, whose workers keep their files in
        # the scratch too.
        path = self.files("in", self.TEXT)[0]
        barrier = os.path.join(self.dir.name, "barrier")
        os.mkdir(barrier)
        bindir = wrapped_bindir(self.dir.name, "sort", HELD.format(barrier=barrier))
        for burst in ([signal.SIGINT, signal.SIGTERM], [signal.SIGHUP, signal.SIGINT,
                                                        signal.SIGTERM]):
            with self.subTest(signals=[signal.Signals(s).name for s in burst]):
                tmp = tempfile.mkdtemp(dir=self.dir.name)
                runner = subprocess.Popen(
                    [PYTHON, SCRIPT, "--local", "2", "--bindir", bindir, "--shard-size", "5000",
                     "sort", path], env=dict(os.environ, TMPDIR=tmp),
                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                wait_for_entry(barrier, runner)
                for signum in burst:
                    runner.send_signal(signum)
                    time.sleep(0.003)
                self.assertEqual(runner.wait(timeout=300), -burst[0])
                self.assertEqual(runner.stderr.read(), b"")
                runner.stderr.close()
                self.assertEqual(os.listdir(tmp), [])
                for name in os.listdir(barrier):
                    os.remove(os.path.join(barrier, name))

    def test_a_scratch_that_cannot_be_written_before_any_work(self):
        path = self.files("in", b"a\n")[0]
        missing = os.path.join(self.dir.name, "missing")
        cases = [(["--scratch", missing, *NOWHERE, "sort", path], missing, "No such file or directory"),
                 (["--scratch", path, *NOWHERE, "index", path], path, "Not a directory"),
                 # A local cluster keeps its workers' files there, for any program.
                 (["--scratch", missing, "--local", "2", "find", "a", path], missing,
                  "No such file or directory")]
        if os.geteuid() != 0:  # the superuser writes in any directory
            closed = os.path.join(self.dir.name, "closed")
            os.mkdir(closed, 0o500)
            cases.append((["--scratch", closed, *NOWHERE, "sort", path], closed,
                          "Permission denied"))
        for words, where, why in cases:
            with self.subTest(words=words[:4]):
                done = self.dask(*words, cluster=[], check=False)
                self.assertEqual((done.returncode, done.stdout, done.stderr),
                                 (1, b"", f"bracetools-dask: {where}: {why}\n".encode()))


def listening(pids):
    """The local addresses (host, port) that the processes listen on."""
    inodes = set()
    for pid in pids:
        with contextlib.suppress(OSError):
            for fd in os.listdir(f"/proc/{pid}/fd"):
                with contextlib.suppress(OSError):
                    target = os.readlink(f"/proc/{pid}/fd/{fd}")
                    if target.startswith("socket:["):
                        inodes.add(target[8:-1])
    found = []
    for table, width in (("tcp", 8), ("tcp6", 32)):
        with open(f"/proc/net/{table}") as f:
            for row in list(f)[1:]:
                fields = row.split()
                if fields[3] == "0A" and fields[9] in inodes:  # LISTEN
                    host, port = fields[1].split(":")
                    raw = bytes.fromhex(host)
                    words = b"".join(raw[i:i + 4][::-1] for i in range(0, len(raw), 4))
                    family = socket.AF_INET if width == 8 else socket.AF_INET6
                    found.append((socket.inet_ntop(family, words), int(port, 16)))
    return found


def command_of(pid):
    with contextlib.suppress(OSError), open(f"/proc/{pid}/cmdline", "rb") as f:
        return f.read()
    return b""


def descendants(pid):
    """pid and every process under it."""
    children = collections.defaultdict(list)
    for entry in os.listdir("/proc"):
        with contextlib.suppress(OSError, ValueError, IndexError):
            with open(f"/proc/{entry}/stat") as f:
                children[int(f.read().rsplit(")", 1)[1].split()[1])].append(int(entry))
    found, todo = [], [pid]
    while todo:
        found.append(todo.pop())
        todo += children[found[-1]]
    return found


class Faults(Case):
    """Each a fault a user met, mended."""

    def squeezed(self, name, data, directory):
        # The squeezed file records its source's time, which detamp prints:
        # a fixed one, so that two files squeezed a second apart are alike.
        source = os.path.join(directory, name)
        with open(source, "wb") as f:
            f.write(data)
        os.utime(source, (1700000000, 1700000000))
        subprocess.run([SQUEEZE, source, source + ".sq"], check=True)
        os.remove(source)
        return source + ".sq"

    def tree(self, top):
        found = {}
        for here, _, names in os.walk(top):
            for name in names:
                with open(os.path.join(here, name), "rb") as f:
                    found[os.path.relpath(os.path.join(here, name), top)] = f.read()
        return found

    def test_detamps_options_wherever_they_stand(self):
        # A stored MIXED.TXT restored over one that exists in out/ (with /r)
        # and never into the current directory, whose MIXED.TXT stays; the
        # tree is the one detamp alone leaves.
        for words in (["../mixed.txt.sq", "out/", "/r"], ["/r", "../mixed.txt.sq", "out"],
                      ["../mixed.txt.sq", "/d", "out/", "/r"]):
            trees = []
            for runner in ("alone", "cluster"):
                top = os.path.join(self.dir.name, f"{runner}-{len(words)}-{words[0][1]}")
                work = os.path.join(top, "work")
                os.makedirs(os.path.join(work, "out"))
                self.squeezed("mixed.txt", b"restored\n", top)
                for place in ("MIXED.TXT", "out/MIXED.TXT"):
                    with open(os.path.join(work, place), "wb") as f:
                        f.write(b"the user's own\n")
                if runner == "alone":
                    one = [w if w != "out" else "out/" for w in words]
                    done = subprocess.run([os.path.join(BINDIR, "detamp"),
                                           *[w for w in one if not w.startswith("/")],
                                           *[w for w in one if w.startswith("/")]],
                                          cwd=work, capture_output=True)
                else:
                    done = subprocess.run([PYTHON, SCRIPT, "--scheduler", scheduler.address,
                                           "--bindir", BINDIR, "detamp", *words],
                                          cwd=work, capture_output=True, timeout=300)
                trees.append((done.returncode, done.stdout, done.stderr, self.tree(top)))
            with self.subTest(words=words):
                self.assertEqual(trees[1], trees[0])
                self.assertEqual(trees[0][3]["work/MIXED.TXT"], b"the user's own\n")
                self.assertEqual(trees[0][3]["work/out/MIXED.TXT"], b"restored\n")

    def test_a_last_word_that_is_no_directory_is_refused_before_any_work(self):
        squeezed = self.squeezed("a.txt", b"a\n", self.dir.name)
        for last in ("nowhere/", "/r", squeezed):
            with self.subTest(last=last):
                done = self.dask("detamp", squeezed, squeezed, last, cluster=NOWHERE, check=False)
                self.assertEqual((done.returncode, done.stdout), (1, b""))
                self.assertEqual(done.stderr.count(b"\n"), 1, done.stderr)
                self.assertIn(b"not an existing directory", done.stderr)
                self.assertEqual(sorted(os.listdir(self.dir.name)), ["a.txt.sq"])

    def test_a_pattern_the_wildcards_expand_is_refused(self):
        data = self.files("wild", b"p1.txt here\nnothing\n")[0]
        for name in ("p1.txt", "p2.txt"):
            with open(os.path.join(self.dir.name, name), "wb") as f:
                f.write(b"p line\n")
        run = functools.partial(subprocess.run, cwd=self.dir.name, capture_output=True,
                                timeout=300)
        done = run([PYTHON, SCRIPT, *NOWHERE, "--bindir", BINDIR, "find", "p*", data])
        self.assertEqual((done.returncode, done.stdout), (1, b""))
        self.assertEqual(done.stderr.count(b"\n"), 1, done.stderr)
        self.assertIn(b"'\"p*\"'", done.stderr)
        quoted = run([PYTHON, SCRIPT, "--scheduler", scheduler.address, "--bindir", BINDIR,
                      "find", '"p*"', data])
        alone = run([os.path.join(BINDIR, "find"), '"p*"', data])
        self.assertEqual((quoted.returncode, quoted.stdout, quoted.stderr),
                         (0, alone.stdout, b""))

    def test_an_empty_answer_is_no_write(self):
        path = self.files("full", b"a\nb\n")[0]
        for words in (["find", "zzz", path], ["sort", self.files("empty", b"")[0]]):
            with self.subTest(words=words[0]):
                with open("/dev/full", "wb") as full:
                    done = subprocess.run([PYTHON, SCRIPT, "--scheduler", scheduler.address,
                                           "--bindir", BINDIR, *words], stdout=full,
                                          stderr=subprocess.PIPE, timeout=300)
                self.assertEqual((done.returncode, done.stderr), (0, b""))
        with open("/dev/full", "wb") as full:
            done = subprocess.run([PYTHON, SCRIPT, "--scheduler", scheduler.address, "--bindir",
                                   BINDIR, "find", "a", path], stdout=full,
                                  stderr=subprocess.PIPE, timeout=300)
        self.assertEqual((done.returncode, done.stderr),
                         (1, b"bracetools-dask: standard output: No space left on device\n"))

    def test_the_clusters_warnings_never_reach_the_error_stream(self):
        # Keys of a mebibyte sampled from shards of three lines: every split
        # task carries some of them, a task graph the cluster warns of, with
        # the user's lines in the warning.
        lines = [bytes([65 + i * 7 % 24]) + b"x" * (1 << 20) + b"\n" for i in range(24)]
        path = self.files("long keys", b"".join(lines))[0]
        done = self.dask("sort", "1", "5000000", path, shard=3 << 20)
        self.assertEqual(done.stdout, b"".join(sorted(lines)))

    def test_a_local_cluster_on_the_allowed_processors_and_loopback_only(self):
        # With neither option: one worker for each processor the runner may
        # use, every socket of the run listening on 127.0.0.1 only. The
        # wrapped find holds the run until the test has looked.
        cpus = sorted(os.sched_getaffinity(0))[:2]
        path = self.files("held", b"a\nb\n")[0]
        barrier, go = os.path.join(self.dir.name, "barrier"), os.path.join(self.dir.name, "go")
        os.mkdir(barrier)
        body = (f'if grep -q spawn_main /proc/$PPID/cmdline; then touch "{barrier}/$$"; '
                f'while [ ! -e "{go}" ]; do sleep 0.02; done; fi')
        runner = subprocess.Popen(
            [PYTHON, SCRIPT, "--bindir", wrapped_bindir(self.dir.name, "find", body),
             "find", "a", path], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            preexec_fn=lambda: os.sched_setaffinity(0, cpus))
        try:
            wait_for_entry(barrier, runner)
            pids = descendants(runner.pid)
            workers = [p for p in pids if p != runner.pid and b"spawn_main" in command_of(p)]
            self.assertEqual(len(workers), len(cpus))
            sockets = listening(pids)
            self.assertTrue(sockets)
            self.assertEqual({host for host, _ in sockets}, {"127.0.0.1"}, sockets)
        finally:
            open(go, "w").close()
        out, err = runner.communicate(timeout=300)
        self.assertEqual((runner.returncode, out, err), (0, program("find", ["a"], b"a\nb\n"),
                                                          b""))

    def test_a_scheduler_without_workers(self):
        # One line after a few seconds; with --wait the run ends when none
        # has joined, without it the run goes on once one joins.
        work = os.path.join(self.dir.name, "lonely")
        os.mkdir(work)
        path = self.files("lonely", b"b\na\n")[0]
        lonely = subprocess.Popen(["dask", "scheduler", "--host", "127.0.0.1", "--port", "0",
                                   "--no-dashboard", "--scheduler-file", f"{work}/s.json"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lonely.wait)
        self.addCleanup(lonely.terminate)
        while not os.path.exists(f"{work}/s.json"):
            self.assertIsNone(lonely.poll())
            time.sleep(0.05)
        with open(f"{work}/s.json") as f:
            address = json.load(f)["address"]
        done = self.dask("--wait", "4", "rowtally", path, cluster=["--scheduler", address],
                         check=False)
        self.assertEqual((done.returncode, done.stdout, done.stderr),
                         (1, b"", b"bracetools-dask: waiting for workers on %s\n"
                          b"bracetools-dask: %s: no worker joined in 4 s\n"
                          % (address.encode(), address.encode())))
        runner = subprocess.Popen([PYTHON, SCRIPT, "--scheduler", address, "--bindir", BINDIR,
                                   "sort", path], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        line = runner.stderr.readline()
        self.assertEqual(line, b"bracetools-dask: waiting for workers on %s\n" % address.encode())
        worker = subprocess.Popen(["dask", "worker", address, "--host", "127.0.0.1",
                                   "--nthreads", "1", "--no-dashboard", "--local-directory", work],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                  env=dict(os.environ, PYTHONPATH=PACKAGE_DIR))
        self.addCleanup(worker.wait)
        self.addCleanup(worker.terminate)
        out, err = runner.communicate(timeout=300)
        self.assertEqual((runner.returncode, out, err), (0, b"a\nb\n", b""))

    def test_the_progress_line_on_a_terminal(self):
        # The finds on the workers wait until the test has seen the line, so
        # that the run takes more than a second however fast the machine.
        text = b"".join(b"%d harbour\n" % i for i in range(400))
        path = self.files("progress", text)[0]
        go = os.path.join(self.dir.name, "go")
        bindir = wrapped_bindir(self.dir.name, "find",
                                f'if [ "$TMPDIR" = "{scheduler.tmpdir}" ]; then '
                                f'while [ ! -e "{go}" ]; do sleep 0.02; done; fi')
        master, slave = pty.openpty()
        self.addCleanup(os.close, master)
        runner = subprocess.Popen([PYTHON, SCRIPT, "--scheduler", scheduler.address,
                                   "--bindir", bindir, "--shard-size", "500", "find", "7", path],
                                  stdout=subprocess.PIPE, stderr=slave)
        os.close(slave)
        line = re.compile(rb"\rbracetools-dask: \d+ of \d+ shards, [0-9.]+ of 0\.0 MB, \d+ s")
        seen = b""
        try:
            while not line.search(seen):
                self.assertTrue(select.select([master], [], [], 300)[0], seen)
                seen += os.read(master, 4096)
        finally:
            open(go, "w").close()
        out = runner.stdout.read()
        self.assertEqual(runner.wait(timeout=300), 0)
        with contextlib.suppress(OSError):  # the pty reads EIO once it is closed
            while chunk := os.read(master, 4096):
                seen += chunk
        self.assertEqual(out, program("find", ["7"], text))
        self.assertTrue(seen.endswith(b"\r\x1b[K"), seen[-40:])


class Large(Case):
    def test_sixteen_megabytes_in_megabyte_shards(self):
        rng = random.Random(11)
        words = [bytes(rng.choice(b"abcdefghij") for _ in range(rng.randrange(1, 9)))
                 for _ in range(2000)]
        lines = [b" ".join(rng.choices(words, k=rng.randrange(12))) for _ in range(400000)]
        data = b"\n".join(lines) + b"\n"
        paths = self.files("large", data[:len(data) // 3], data[len(data) // 3:])
        self.assertEqual(self.dask("find", "%abc", *paths[:1], shard=1 << 20).stdout,
                         program("find", ["%abc"], data[:len(data) // 3]))
        got = self.dask("sort", "3", "20", *paths, shard=1 << 20).stdout
        Sort.check_sorted(self, got, (data, 3, 20))
        self.assertEqual(self.dask("termtally", *paths, shard=1 << 20).stdout,
                         program("termtally", data=data))

    def test_lines_longer_than_a_worker_parts_at_a_time(self):
        # The workers part sort's lines four mebibytes at a time; these run
        # past that, one across a file's end.
        data = b"zz\nm" + b"q" * (5 << 20) + b"\nab\nm" + b"r" * (9 << 19) + b"\nc\n"
        paths = self.files("long", data[:3 << 20], data[3 << 20:])
        self.assertEqual(self.dask("sort", *paths, shard=1 << 20).stdout,
                         program("sort", data=data))


if __name__ == "__main__":
    if importlib.util.find_spec("distributed") is None:
        print("skipped: python3-distributed is not installed")
        sys.exit(77)
    unittest.main(argv=sys.argv[:1] + sys.argv[4:])
