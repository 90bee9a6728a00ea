"""bracetools-dask: run a bracetools program over files on a Dask cluster.

The answer is the one the program gives on one machine. The files are cut
into shards at line ends; workers run the built programs on the shards and
this process puts their outputs together in order:

  counters  the program on each shard of the files' concatenation, the
            counts added up;
  find      the program on each shard of each file, the line numbers moved
            on by the lines of the shards before it, the headers of several
            files;
  sort      the lines of each shard parted by key ranges sampled from the
            shards into a file in the scratch directory, each range sorted
            by the program from those files, the ranges in order;
  index     rotix on each shard, that sort with the whole-line key, ixlay on
            each range;
  detamp    the program on each squeezed file, its report replayed in order.

Modules: plan (shards), keys (sort's order), tasks (what the workers run:
they import it, so the package is installed on every worker), cluster (the
connection and the scratch directory), programs (each program's run),
progress (the line on a terminal), cli (the command line).
"""

ME = "bracetools-dask"
VERSION = "1.0.0"


class Failure(Exception):
    """A run that cannot go on: its one line for the error stream. Work on
    a worker says so with ChildProcessError, a class the cluster knows."""


def fail(message):
    return Failure(f"{ME}: {message}")
