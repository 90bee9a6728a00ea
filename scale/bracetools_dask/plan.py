"""Shards: pieces (path, start, length) of the input files, cut after line
ends, and the lines in them."""

import os

LF = b"\n"
BLOCK = 1 << 16
# The lines a worker parts by key at a time, whatever the shard's size.
RUN = 1 << 22


def next_line_start(f, pos):
    """The position after the first line end at or after pos, or None."""
    f.seek(pos)
    while block := f.read(BLOCK):
        at = block.find(LF)
        if at >= 0:
            return pos + at + 1
        pos += len(block)
    return None


def plan(paths, shard_size):
    """Shards of the concatenation of paths, each a list of pieces ending
    after a line end but the last; a line that runs on from one file into
    the next stays in one shard, as it is one line of the concatenation."""
    shards, shard, filled = [], [], 0
    for path in paths:
        with open(path, "rb") as f:
            size = os.fstat(f.fileno()).st_size
            pos = 0
            while pos < size:
                want = max(shard_size - filled, 1)
                cut = next_line_start(f, pos + want - 1) if pos + want < size else None
                end = cut or size
                shard.append((os.path.abspath(path), pos, end - pos))
                filled += end - pos
                pos = end
                f.seek(end - 1)
                if filled >= shard_size and f.read(1) == LF:
                    shards.append(shard)
                    shard, filled = [], 0
    if shard:
        shards.append(shard)
    return shards


def shard_bytes(shard):
    return sum(length for _, _, length in shard)


def lines_of(data):
    """The lines of data, each with its line end; a last line without one
    gets it, as the programs read it."""
    lines = data.split(LF)
    tail = lines.pop()
    lines = [line + LF for line in lines]
    if tail:
        lines.append(tail + LF)
    return lines


def line_runs(pieces, size=RUN):
    """The bytes of pieces, joined, in runs of whole lines of about size
    bytes; only the last may lack its line end."""
    carry = b""
    for path, start, length in pieces:
        with open(path, "rb") as f:
            f.seek(start)
            while length:
                block = f.read(min(size, length))
                if not block:
                    raise ChildProcessError(f"bracetools-dask: {path}: changed during the run")
                length -= len(block)
                data = carry + block
                cut = data.rfind(LF) + 1
                if cut:
                    yield data[:cut]
                carry = data[cut:]
    if carry:
        yield carry
