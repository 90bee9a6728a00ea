"""Each program's run on the cluster, its outputs put together in order."""

import collections
import math
import os
import re

from . import fail
from .keys import choose_splitters
from .plan import BLOCK, plan, shard_bytes
from .tasks import (count_shard, find_shard, restore, sample_shard, scratch_file,
                    sort_range, split)

# The key ranges of a sort: about a shard each, but no more than this many
# for each worker thread, so that the cost of a range reading its slice of
# every shard's cuts stays linear in the shards.
RANGES_PER_THREAD = 4


def range_count(size, shard_size, threads):
    return max(1, min(math.ceil(size / shard_size), RANGES_PER_THREAD * threads))


class Runner:
    def __init__(self, client, threads, home, shard_size, scratch, out, progress):
        self.client = client
        self.home = home
        self.shard_size = shard_size
        self.scratch = scratch
        self.out = out
        self.threads = threads
        self.window = 2 * threads
        self.progress = progress

    def in_order(self, calls):
        """The results of calls, each (fn, *args), in order, with at most a
        window of them on the cluster at a time."""
        pending = collections.deque()
        for call in calls:
            pending.append(self.client.submit(*call, pure=False))
            if len(pending) >= self.window:
                yield pending.popleft().result()
        while pending:
            yield pending.popleft().result()

    def write(self, data):
        if not data:
            return  # an empty answer writes nothing, as the program's does
        try:
            self.out.write(data)
            self.out.flush()
        except BrokenPipeError:
            raise
        except OSError as e:
            raise fail(f"standard output: {e.strerror}") from None

    def shards_of(self, paths):
        shards = plan(paths, self.shard_size)
        self.progress.shards += len(shards)
        return shards

    def count(self, program, paths):
        shards = self.shards_of(paths) or [[]]
        total = 0
        for shard, n in zip(shards, self.in_order((count_shard, self.home, program, s)
                                                  for s in shards)):
            total += n
            self.progress.shard(shard_bytes(shard))
        self.write(b"%d\n" % total)
        return 0

    def find(self, pattern, paths):
        number = re.compile(rb"^ *(\d+):", re.MULTILINE)
        plans = [self.shards_of([path]) for path in paths]
        for path, shards in zip(paths, plans):
            if len(paths) >= 2:
                self.write(b"<" + os.fsencode(path) + b">\n")
            before = 0
            for shard, (out, lines) in zip(shards, self.in_order(
                    (find_shard, self.home, pattern, s) for s in shards)):
                if before:
                    out = number.sub(lambda m: b"%3d:" % (int(m[1]) + before), out)
                self.write(out)
                before += lines
                self.progress.shard(shard_bytes(shard))
        return 0

    def sort(self, program, args, keys, paths):
        """Three passes, each of tasks that hand on no data but through the
        scratch files: sample each shard, part each shard's lines by the
        ranges the samples give, sort each range; then the ranges' files
        are read back in order."""
        shards = self.shards_of(paths)
        if not shards:  # sort, rotix and ixlay write nothing for no lines
            return 0
        scratch = self.scratch
        sizes, samples = zip(*self.in_order(
            (sample_shard, self.home, program, keys, scratch, i, s)
            for i, s in enumerate(shards)))
        splitters = choose_splitters(samples, range_count(sum(sizes), self.shard_size,
                                                          self.threads))
        ranges = len(splitters) + 1
        inputs = shards
        if program == "index":
            inputs = [[(scratch_file(scratch, "rot", i), 0, size)] for i, size in enumerate(sizes)]
        parted = self.in_order((split, keys, splitters, scratch, i, s)
                               for i, s in enumerate(inputs))
        for i, _ in enumerate(parted):
            if program == "index":  # parted, and never tried again
                os.remove(scratch_file(scratch, "rot", i))
            self.progress.shard(shard_bytes(shards[i]))
        calls = ((sort_range, self.home, program, args, scratch, len(shards), ranges, j)
                 for j in range(ranges))
        self.progress.range_done(0, ranges)
        for j, _ in enumerate(self.in_order(calls)):
            path = scratch_file(scratch, "out", j)
            with open(path, "rb") as f:
                while block := f.read(BLOCK):
                    self.write(block)
            os.remove(path)
            self.progress.range_done(j + 1, ranges)
        return 0

    def detamp(self, paths, directory, options, err):
        status = 0
        self.progress.shards = len(paths)
        for code, out, message in self.in_order((restore, self.home, p, directory, options)
                                                for p in paths):
            self.write(out)
            err.write(message)
            err.flush()
            status = status or (1 if code else 0)
            self.progress.shard(0)
        return status
