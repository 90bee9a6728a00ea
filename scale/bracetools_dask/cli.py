"""The command line: options, the program's words, what is refused before
any work, the stop signals, and the run."""

import argparse
import errno
import os
import re
import signal
import stat
import subprocess
import sys
import tempfile

from . import ME, VERSION, Failure, fail
from .cluster import (connect, make_scratch, remove_scratch, shard_size_for, threads_of,
                      wait_for_workers)
from .keys import WHOLE_LINE, is_key_word, sort_keys
from .progress import Progress
from .programs import Runner
from .tasks import run

COUNTERS = ("rowtally", "termtally", "glyphtally")
PROGRAMS = COUNTERS + ("find", "sort", "index", "detamp")
STOPS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)
# A detamp option: a word starting with / that holds no further /, no \
# and no . (such a word is an absolute path), as detamp tells them.
DETAMP_OPTION = re.compile(r"/[^/\\.]*")


class Parser(argparse.ArgumentParser):
    """argparse with its mistakes as one line and status 1, and its help on
    a standard output that may be closed or full."""

    def error(self, message):
        raise Failure(f"{ME}: {message} (see {ME} --help)")

    def _print_message(self, message, file=None):
        if message:
            try:
                (file or sys.stdout).write(message)
                (file or sys.stdout).flush()
            except (OSError, AttributeError) as e:
                why = getattr(e, "strerror", None) or os.strerror(errno.EBADF)
                raise fail(f"standard output: {why}") from None


def whole_number(word):
    """A positive whole number in ASCII digits, as the programs read one."""
    if not re.fullmatch(r"[0-9]+", word, re.ASCII) or int(word) < 1:
        raise argparse.ArgumentTypeError(f"not a positive whole number: {word}")
    return int(word)


def address(word):
    if not word.strip():
        raise argparse.ArgumentTypeError("no address")
    return word


def parser():
    p = Parser(prog=ME, allow_abbrev=False,
               usage=f"{ME} [--scheduler ADDRESS | --local N] [options] PROGRAM [ARGS...] FILE...",
               description="Run a bracetools program over files on a Dask cluster, with the "
                           "answer the program gives on one machine.",
               epilog="programs: " + ", ".join(PROGRAMS) + f". See man {ME}.")
    where = p.add_mutually_exclusive_group()
    where.add_argument("--scheduler", metavar="ADDRESS", type=address,
                       help="the cluster whose scheduler listens at ADDRESS (tcp://head:8786)")
    where.add_argument("--local", metavar="N", type=whole_number,
                       help="a cluster of N worker processes on this machine for the run "
                            "(default, with neither option: one for each processor it may use)")
    p.add_argument("--bindir", metavar="DIR",
                   help="the directory of the programs (default: bracetools --bindir)")
    p.add_argument("--shard-size", metavar="BYTES", type=whole_number,
                   help="cut shards of about BYTES")
    p.add_argument("--scratch", metavar="DIR",
                   help="make the run's scratch directory in DIR")
    p.add_argument("--wait", metavar="SECONDS", type=whole_number,
                   help="end with status 1 when no worker has joined the scheduler within "
                        "SECONDS (default: wait for one)")
    p.add_argument("--version", action="version", version=f"{ME} {VERSION}")
    p.add_argument("program", metavar="PROGRAM", help="one of the programs below")
    p.add_argument("words", metavar="ARGS", nargs=argparse.REMAINDER,
                   help="the program's own words, then the files")
    return p


def parse(argv):
    """The options, PROGRAM and its words; Failure for a bad command line,
    the usage line for none."""
    if not argv:
        raise Failure(parser().format_usage().strip())
    options = parser().parse_args(argv)
    if options.program not in PROGRAMS:
        raise fail(f"no program named {options.program} ({ME} --help lists them)")
    return options


def split_words(program, words):
    """The program's own words and the files: find's pattern, sort's
    leading positions (at most two), detamp's directory (the last word that
    is no option) and its options, wherever they stand."""
    if program == "find":
        own, files = words[:1], words[1:]
    elif program == "sort":
        n = 0
        while n < min(2, len(words)) and is_key_word(words[n]):
            n += 1
        own, files = words[:n], words[n:]
    elif program == "detamp":
        options = [w for w in words if DETAMP_OPTION.fullmatch(w)]
        names = [w for w in words if not DETAMP_OPTION.fullmatch(w)]
        own, files = names[-1:] + options, names[:-1]
    else:
        own, files = [], words
    if not files:
        raise fail(f"{program}: no files (see {ME} --help)")
    return own, files


def default_bindir():
    """The programs' directory as bracetools names it: the bracetools beside
    the script, as installed, else the one on PATH."""
    beside = os.path.join(os.path.dirname(os.path.realpath(sys.argv[0])), "bracetools")
    launcher = beside if os.access(beside, os.X_OK) else "bracetools"
    try:
        done = subprocess.run([launcher, "--bindir"], capture_output=True, text=True)
    except OSError as e:
        raise fail(f"bracetools: {e.strerror}; give --bindir") from None
    if done.returncode != 0 or not done.stdout.strip():
        raise fail("bracetools --bindir named no directory; give --bindir")
    return done.stdout.strip()


def size_holds(f, size):
    """Whether a file holds the bytes its size claims: a file of a pseudo
    file system may claim none and hold some, or claim more than it holds."""
    f.seek(max(size - 1, 0))
    return len(f.read(1)) == min(size, 1)


def check_pattern(home, pattern):
    """A find pattern that the filters' wildcards turn into file names here
    is refused: parrox shows the words as the library collects them, here
    and in an empty directory, where no wildcard matches."""
    if "*" not in pattern and "?" not in pattern:
        return
    bindir, cwd = home
    with tempfile.TemporaryDirectory() as empty:
        there = run((bindir, empty), "parrox", [pattern], b"")
    if run(home, "parrox", [pattern], b"") != there:
        raise fail(f"find: the pattern {pattern} names files here, as the filters expand "
                   f"* and ?: quote it for them, as '\"{pattern}\"'")


def check_before_work(home, program, own, files):
    """What the program refuses on one machine, refused before any work: a
    closed standard output, programs missing from the directory named,
    its own arguments tried on empty input, the files opened. A file must
    tell its size truly, for shards are cut by offset; and none may be the
    standard output while it has lines, which the run would read back."""
    try:
        out = os.fstat(1)
    except OSError as e:
        raise fail(f"standard output: {e.strerror}") from None
    needed = {"index": ("rotix", "sort", "ixlay"), "find": ("find", "parrox")}
    for name in needed.get(program, (program,)):
        path = os.path.join(home[0], name)
        if not os.access(path, os.X_OK):
            why = errno.EACCES if os.path.exists(path) else errno.ENOENT
            raise fail(f"{path}: {os.strerror(why)}")
    if program in ("find", "sort"):
        run(home, program, own, b"")
    if program == "find":
        check_pattern(home, own[0])
    if program == "detamp":
        if not os.path.isdir(own[0]):
            raise fail(f"detamp: {own[0]}: not an existing directory (the last word "
                       "names where the files go)")
        return
    for path in files:
        try:
            # Not kept waiting by a FIFO without a writer: it is refused.
            with open(os.open(path, os.O_RDONLY | os.O_NONBLOCK), "rb") as f:
                st = os.fstat(f.fileno())
                if not stat.S_ISREG(st.st_mode) or not size_holds(f, st.st_size):
                    raise fail(f"{path}: not a regular file with a size, as shards need")
        except OSError as e:
            raise Failure(f"{program}: {path}: {e.strerror}") from None
        if st.st_size and stat.S_ISREG(out.st_mode) and \
                (st.st_dev, st.st_ino) == (out.st_dev, out.st_ino):
            raise fail(f"{path}: input and output are the same file")


class Stopped(BaseException):
    """A stop signal, raised where the run is so that it is cleaned up."""


class Signals:
    """The stop signals. The first raises Stopped while the run works; from
    then on, and once the cleanup has begun, the signals are blocked and a
    later one only waits: the cleanup is never cut short, and the run ends
    by the first signal once it is done. Signals that come together are
    taken lowest first (the interpreter runs their handlers in the order of
    their numbers), as sort takes them."""

    def __init__(self):
        self.first = None
        self.cleaning = False
        for signum in STOPS:
            signal.signal(signum, self.caught)

    def caught(self, signum, frame):
        signal.pthread_sigmask(signal.SIG_BLOCK, STOPS)
        if self.first is None:
            self.first = signum
            if not self.cleaning:
                raise Stopped(signum)

    def clean(self):
        """From here on no signal interrupts."""
        signal.pthread_sigmask(signal.SIG_BLOCK, STOPS)
        self.cleaning = True

    def end(self):
        """Ended by the first signal, if one came: the others are dropped."""
        if self.first is None:
            return
        for signum in STOPS:
            signal.signal(signum, signal.SIG_DFL if signum == self.first else signal.SIG_IGN)
        os.kill(os.getpid(), self.first)
        signal.pthread_sigmask(signal.SIG_UNBLOCK, STOPS)


def work(options, signals):
    own, files = split_words(options.program, options.words)
    program = options.program
    home = (os.path.abspath(options.bindir or default_bindir()), os.getcwd())
    check_before_work(home, program, own, files)
    scratch = make_scratch(options.scheduler, options.scratch, program)
    client = cluster = progress = None
    try:
        client, cluster = connect(options.scheduler, options.local, scratch)
        if options.scheduler:
            wait_for_workers(client, options.scheduler, options.wait)
        inputs = files if program != "detamp" else []
        total = sum(os.path.getsize(p) for p in inputs)
        size = options.shard_size or shard_size_for(client, total)
        progress = Progress(sys.stderr.fileno(), 0, total)
        runner = Runner(client, threads_of(client), home, size, scratch, sys.stdout.buffer,
                        progress)
        if program in COUNTERS:
            return runner.count(program, files)
        if program == "find":
            return runner.find(own[0], files)
        if program == "detamp":
            directory = own[0] if own[0].endswith(("/", "\\")) else own[0] + "/"
            return runner.detamp(files, directory, own[1:], sys.stderr.buffer)
        keys = WHOLE_LINE if program == "index" else sort_keys(own)
        return runner.sort(program, own, keys, files)
    finally:
        while not signals.cleaning:
            try:
                signals.clean()
            except Stopped:
                pass
        if progress:
            progress.close()
        if client:
            client.close()
        if cluster:
            cluster.close()
        if scratch:
            remove_scratch(scratch)


def failure_line(e):
    """One line for a failure of the cluster: a lost scheduler, a worker
    lost too often; never the cluster's own internals."""
    from distributed import KilledWorker
    if isinstance(e, KilledWorker):
        task, worker = (list(e.args) + [None, None])[:2]
        return (f"the workers running task {task} were lost on every try "
                f"(the last {getattr(worker, 'address', worker)})")
    if isinstance(e, OSError) and e.strerror:
        return e.strerror
    if isinstance(e, TimeoutError) or type(e).__name__ == "TimeoutError":
        return "the scheduler did not answer in time"
    return f"{type(e).__name__}: {str(e).strip().splitlines()[0]}" if str(e).strip() else \
        type(e).__name__


def main(argv):
    signals = Signals()
    status = 1
    try:
        status = work(parse(argv), signals)
    except (Failure, ChildProcessError) as e:
        print(e.args[0], file=sys.stderr)
    except Stopped:
        pass  # cleaned up: the run ends by the signal below
    except SystemExit as e:  # --help and --version
        status = e.code
    except BrokenPipeError:
        # The reader is gone (find ... | head): the cluster is let go, and the
        # run ends by SIGPIPE without a word, as the programs do.
        signal.signal(signal.SIGPIPE, signal.SIG_DFL)
        os.kill(os.getpid(), signal.SIGPIPE)
    except Exception as e:
        print(f"{ME}: the run cannot complete: {failure_line(e)}", file=sys.stderr)
    signals.clean()
    signals.end()
    return status
