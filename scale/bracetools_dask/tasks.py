"""What runs on the workers. Every task is a function of this module, so a
worker imports it by name: the package is installed on every worker beside
the programs. Tasks hand on no lines but through the scratch directory."""

import array
import bisect
import contextlib
import os
import random
import signal
import subprocess
import tempfile

from .keys import sort_key
from .plan import BLOCK, LF, line_runs, lines_of, next_line_start

ME = "bracetools-dask"
# The keys sampled from each shard: at least 16 for each of its ranges.
SAMPLES = 64
# How long a program stopped with SIGTERM has to clean up before it is
# killed.
GRACE = 30


def read_shard(shard):
    """The bytes of a shard: its pieces, joined."""
    parts = []
    for path, start, length in shard:
        with open(path, "rb") as f:
            f.seek(start)
            data = f.read(length)
        if len(data) != length:
            raise ChildProcessError(f"{ME}: {path}: changed during the run")
        parts.append(data)
    return b"".join(parts)


def run(home, program, args, data, out=subprocess.PIPE):
    """The program's standard output on data (or None, when written to the
    file out), ChildProcessError with its message. home is the directory of
    the programs and the one to run them in, the caller's, where their
    wildcards are expanded as on one machine."""
    bindir, cwd = home
    done = subprocess.run([os.path.join(bindir, program), *args], input=data, cwd=cwd,
                          stdout=out, stderr=subprocess.PIPE)
    if done.returncode != 0 or done.stderr:
        message = done.stderr.decode(errors="replace").strip()
        raise ChildProcessError(message or f"{program}: ended with status {done.returncode}")
    return done.stdout


def count_shard(home, program, shard):
    return int(run(home, program, [], read_shard(shard)))


def find_shard(home, pattern, shard):
    """find's lines for a shard, and the number of lines in it."""
    data = read_shard(shard)
    return run(home, "find", [pattern], data), data.count(LF)


# The distributed sort goes through the scratch directory, a directory of
# this run's own that every worker reaches; its names are made of numbers
# only, never of the input's names:
#   rotN   rotix's lines for shard N (the index only), the lines to sort;
#   partN  shard N's lines in runs, each run grouped by key range in order;
#   cutN   where range j's group begins and ends in each run of partN, range
#          by range, so that a range reads only its own slice;
#   outN   range N sorted (and laid out), which this process reads back;
#   tmp    the TMPDIR of the programs, so that no file of theirs outlives
#          the run.
# Each file is written under a name of its own and renamed when whole, so
# that a task run again after a lost worker, or twice, never leaves half a
# file.

def scratch_file(scratch, kind, number):
    return os.path.join(scratch, f"{kind}{number}")


def write_whole(scratch, kind, number, fill):
    """The file kind+number in scratch, written by fill(file) and renamed
    into place when whole."""
    fd, temporary = tempfile.mkstemp(prefix=f"{kind}{number}.", dir=scratch)
    try:
        with open(fd, "wb") as f:
            fill(f)
        os.replace(temporary, scratch_file(scratch, kind, number))
    except BaseException:
        with contextlib.suppress(OSError):
            os.remove(temporary)
        raise


def sample(pieces, keys, seed):
    """The size of the lines in pieces and the keys of up to SAMPLES of
    them, each the line after a random byte. A line is read no further than
    its key, and only the lines sampled are read: the keys only part the
    lines into ranges, so the sample need not be even to be right."""
    size = sum(length for _, _, length in pieces)
    rng = random.Random(seed)
    picked = []
    with contextlib.ExitStack() as files:
        opened = {}
        for _ in range(SAMPLES if size else 0):
            at = rng.randrange(size)
            for path, start, length in pieces:
                if at < length:
                    break
                at -= length
            if path not in opened:
                opened[path] = files.enter_context(open(path, "rb"))
            f = opened[path]
            begin = next_line_start(f, start + at)
            if begin is None or begin >= start + length:
                continue  # no line begins after it in this piece
            f.seek(begin)
            line = f.read(min(keys[1], start + length - begin))
            cut = line.find(LF)
            picked.append(sort_key(line[:cut + 1] if cut >= 0 else line + LF, keys))
    return size, picked


def sample_shard(home, program, keys, scratch, number, shard):
    """The lines shard number gives the sort (its own, or rotix's, which go
    to rotN): their size and sampled keys."""
    if program == "index":
        data = read_shard(shard)
        write_whole(scratch, "rot", number,
                    lambda f: run(home, "rotix", [], data, f))
        del data
        path = scratch_file(scratch, "rot", number)
        shard = [(path, 0, os.path.getsize(path))]
    return sample(shard, keys, number)


def split(keys, splitters, scratch, number, pieces):
    """Shard number's lines to partN, run by run, each run's lines grouped
    by range: range j holds the keys above splitter j-1 up to splitter j,
    so that equal keys share a range. cutN holds, for each range, where its
    group begins and ends in each run."""
    ranges = len(splitters) + 1
    runs = []

    def fill(out):
        for lines in line_runs(pieces):
            groups = [[] for _ in range(ranges)]
            for line in lines_of(lines):
                groups[bisect.bisect_left(splitters, sort_key(line, keys))].append(line)
            cuts = []
            for group in groups:
                cuts.append(out.tell())
                out.write(b"".join(group))
            cuts.append(out.tell())
            runs.append(cuts)

    write_whole(scratch, "part", number, fill)
    slices = array.array("Q", (cuts[j + i] for j in range(ranges) for cuts in runs
                               for i in (0, 1)))
    write_whole(scratch, "cut", number, slices.tofile)


def range_slice(cut_path, ranges, number):
    """The (start, end) of range number's group in each run of a part file,
    read from its cut file: 16 bytes a run, never the other ranges'."""
    fd = os.open(cut_path, os.O_RDONLY)
    try:
        size = os.fstat(fd).st_size // (ranges * 16) * 16
        data = os.pread(fd, size, number * size)
    finally:
        os.close(fd)
    cuts = array.array("Q")
    cuts.frombytes(data)
    return list(zip(cuts[0::2], cuts[1::2]))


def range_pieces(scratch, shards, ranges, number):
    """The pieces of the part files that hold range number, shard by shard."""
    for shard in range(shards):
        path = scratch_file(scratch, "part", shard)
        for start, end in range_slice(scratch_file(scratch, "cut", shard), ranges, number):
            if end > start:
                yield path, start, end - start


def stop_all(procs):
    """The programs stopped so that they clean up, as a stop signal does:
    SIGTERM, and a wait; SIGKILL only for one that outlives the grace."""
    for p in procs:
        with contextlib.suppress(ProcessLookupError):
            p.send_signal(signal.SIGTERM)
    for p in procs:
        try:
            p.wait(timeout=GRACE)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()


def sort_range(home, program, args, scratch, shards, ranges, number):
    """Range number sorted by sort, and laid out by ixlay for the index,
    into outN: the part files stream into sort, its output into the file.
    The programs' TMPDIR is in the scratch directory, so that sort's run
    files go when the run's directory goes, however the program ends."""
    bindir, cwd = home
    stages = [("sort", args)] + ([("ixlay", [])] if program == "index" else [])
    env = dict(os.environ, TMPDIR=os.path.join(scratch, "tmp"))

    def fill(out):
        with tempfile.TemporaryFile(dir=scratch) as err:
            procs, source = [], subprocess.PIPE
            try:
                for i, (name, words) in enumerate(stages):
                    last = i == len(stages) - 1
                    procs.append(subprocess.Popen(
                        [os.path.join(bindir, name), *words], cwd=cwd, env=env,
                        stdin=source, stderr=err, stdout=out if last else subprocess.PIPE))
                    if i:
                        source.close()  # the next program's now, not ours
                    source = procs[-1].stdout
                with contextlib.suppress(BrokenPipeError):  # sort is gone: its status says why
                    with procs[0].stdin as into:
                        for path, start, length in range_pieces(scratch, shards, ranges,
                                                                number):
                            with open(path, "rb") as f:
                                f.seek(start)
                                while length and (block := f.read(min(BLOCK, length))):
                                    into.write(block)
                                    length -= len(block)
            except BaseException:
                # The run is gone (its scratch removed) or this task failed.
                stop_all(procs)
                raise
            codes = [p.wait() for p in procs]
            err.seek(0)
            message = err.read().decode(errors="replace").strip()
            for (name, _), code in zip(stages, codes):
                if code != 0 or message:
                    raise ChildProcessError(message or f"{name}: ended with status {code}")

    write_whole(scratch, "out", number, fill)


def restore(home, path, directory, options):
    """detamp on one file, from the caller's directory so that it names the
    files as given: its status, output and error stream."""
    bindir, cwd = home
    done = subprocess.run([os.path.join(bindir, "detamp"), path, directory, *options],
                          cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True)
    return done.returncode, done.stdout, done.stderr
