"""The progress line on a terminal: shards done of all, their bytes and the
time taken, on the error stream while a run takes more than a second, and
nothing when the error stream is not a terminal."""

import os
import threading
import time

from . import ME

AFTER = 1.0
EVERY = 0.25


def megabytes(n):
    return f"{n / 1e6:.1f}"


class Progress:
    def __init__(self, fd, shards, size):
        self.fd = fd
        self.shards, self.size = shards, size
        self.done = self.bytes = 0
        self.ranges = None
        self.start = time.monotonic()
        self.shown = False
        self.stopped = threading.Event()
        self.thread = None
        if os.isatty(fd):
            self.thread = threading.Thread(target=self.show, daemon=True)
            self.thread.start()

    def shard(self, size):
        self.done += 1
        self.bytes += size

    def range_done(self, done, ranges):
        self.ranges = (done, ranges)

    def line(self):
        text = (f"{ME}: {self.done} of {self.shards} shards, {megabytes(self.bytes)} of "
                f"{megabytes(self.size)} MB")
        if self.ranges:
            text += f", {self.ranges[0]} of {self.ranges[1]} ranges sorted"
        return text + f", {time.monotonic() - self.start:.0f} s"

    def show(self):
        if self.stopped.wait(AFTER):
            return
        while not self.stopped.is_set():
            self.write("\r" + self.line() + "\033[K")
            self.shown = True
            self.stopped.wait(EVERY)

    def write(self, text):
        try:
            os.write(self.fd, text.encode())
        except OSError:
            self.stopped.set()

    def close(self):
        """The line taken away, so that what follows starts a clean line."""
        if self.thread:
            self.stopped.set()
            self.thread.join()
            if self.shown:
                self.write("\r\033[K")
