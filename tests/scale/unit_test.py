"""Unit tests of the runner's package: the shard plan, the key rule (held
against the built sort), the splitters, the command line, a range's slice
of the cuts, how a range task stops its programs.

  python3 unit_test.py PACKAGE_DIR BINDIR VERSION [unittest arguments]
"""

import io
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest
from contextlib import redirect_stdout

PACKAGE_DIR, BINDIR = (os.path.abspath(a) for a in sys.argv[1:3])
PROJECT_VERSION = sys.argv[3]
sys.path.insert(0, PACKAGE_DIR)

from bracetools_dask import VERSION, Failure, cli, keys, plan, programs, tasks  # noqa: E402

LF = b"\n"


class Files(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def files(self, *contents):
        paths = []
        for i, data in enumerate(contents):
            paths.append(os.path.join(self.dir.name, f"in{i}"))
            with open(paths[-1], "wb") as f:
                f.write(data)
        return paths


def shard_data(shard):
    return tasks.read_shard(shard)


class Plan(Files):
    # (name, files, shard size, the shards' bytes)
    CASES = [
        ("lines in shards of one line", [b"a\nbb\nc\n"], 1, [b"a\n", b"bb\n", b"c\n"]),
        ("a cut on a line end", [b"ab\ncd\nef\n"], 3, [b"ab\n", b"cd\n", b"ef\n"]),
        ("a cut inside a line goes to its end", [b"ab\ncd\nef\n"], 4, [b"ab\ncd\n", b"ef\n"]),
        ("a line across two files stays in one shard", [b"a\nb", b"c\nd\n"], 2,
         [b"a\n", b"bc\n", b"d\n"]),
        ("an unterminated last line", [b"a\nbcd"], 2, [b"a\n", b"bcd"]),
        ("empty files give nothing", [b"", b""], 1, []),
        ("empty files among others", [b"", b"a\n", b"", b"b\n"], 1, [b"a\n", b"b\n"]),
        ("a line longer than a shard", [b"x" * 50 + b"\ny\n"], 8, [b"x" * 50 + b"\n", b"y\n"]),
        ("one shard for all", [b"a\n", b"b\n"], 1 << 20, [b"a\nb\n"]),
        ("no line end at all", [b"abc", b"def"], 1, [b"abcdef"]),
    ]

    def test_shards_of_the_concatenation(self):
        for name, contents, size, want in self.CASES:
            with self.subTest(name):
                shards = plan.plan(self.files(*contents), size)
                self.assertEqual([shard_data(s) for s in shards], want)
                self.assertTrue(all(length > 0 for s in shards for _, _, length in s))

    def test_lines_of(self):
        for data, want in ((b"", []), (b"a", [b"a\n"]), (b"a\n", [b"a\n"]),
                           (b"a\n\nb", [b"a\n", b"\n", b"b\n"]), (b"\n", [b"\n"])):
            with self.subTest(data=data):
                self.assertEqual(plan.lines_of(data), want)

    def test_runs_are_whole_lines_across_pieces(self):
        data = b"".join(b"%d line\n" % i for i in range(200)) + b"tail"
        paths = self.files(data[:333], data[333:])
        pieces = [(p, 0, os.path.getsize(p)) for p in paths]
        for size in (1, 7, 64, 1 << 20):
            with self.subTest(size=size):
                runs = list(plan.line_runs(pieces, size))
                self.assertEqual(b"".join(runs), data)
                self.assertTrue(all(r.endswith(LF) for r in runs[:-1]))


class KeyRule(unittest.TestCase):
    # (line a, line b, start, end, whether their keys are equal)
    PAIRS = [
        (b"a", b"b", 1, 1, False),
        (b"\x00", b"\xff", 1, 1, False),  # NUL above every other byte
        (b"\xff", b"\xfe", 1, 1, False),
        (b"b\x00", b"b\xff", 2, 2, False),
        (b"\x00a", b"\x00b", 1, 2, False),
        (b"ab", b"abc", 1, 100, False),  # the line end in the key: ab first
        (b"a", b"a\x00", 1, 100, False),
        (b"a\x01", b"a", 1, 100, False),  # a byte below the line end
        (b"\r", b"\t", 1, 1, False),
        (b"x", b"x y", 1, 1, True),
        (b"xy", b"x", 2, 2, False),  # a short line's key is its line end
        (b"x", b"y", 5, 9, True),  # a start past the end of both: empty keys
        (b"abcdef", b"ab", 4, 9, False),  # past the end of one only
        (b"abc", b"abd", 1, 2, True),
        (b"q" * 99 + b"a", b"q" * 99 + b"b", 100, 100, False),
        (b"q" * 120 + b"a", b"q" * 120 + b"b", 1, 100, True),  # beyond the end position
        (b"k", b"k", 1, 100, True),
    ]

    def sorted_by_sort(self, lines, start, end):
        done = subprocess.run([os.path.join(BINDIR, "sort"), str(start), str(end)],
                              input=b"".join(line + LF for line in lines),
                              capture_output=True, check=True)
        return done.stdout.split(LF)[:-1]

    def test_the_key_rule_is_the_built_sorts(self):
        for a, b, start, end, equal in self.PAIRS:
            with self.subTest(a=a, b=b, keys=(start, end)):
                ka, kb = keys.sort_key(a + LF, (start, end)), keys.sort_key(b + LF, (start, end))
                self.assertEqual(ka == kb, equal)
                if not equal:
                    first = [a, b] if ka < kb else [b, a]
                    self.assertEqual(self.sorted_by_sort([a, b], start, end), first)
                    self.assertEqual(self.sorted_by_sort([b, a], start, end), first)

    def test_positions_from_sorts_words(self):
        for own, want in (([], (1, 100)), (["3"], (3, 100)), ([" 2", "+7"], (2, 7)),
                          (["5x", "9"], (5, 9))):
            with self.subTest(own=own):
                self.assertEqual(keys.sort_keys(own), want)


class Splitters(unittest.TestCase):
    CASES = [
        ("no keys", [[], []], 4, []),
        ("one part", [[b"a", b"b"]], 1, []),
        ("even", [[b"a", b"b"], [b"c", b"d"]], 2, [b"c"]),
        ("duplicates give distinct splitters", [[b"k"] * 10, [b"k"] * 6], 4, [b"k"]),
        ("fewer keys than parts", [[b"b"], [b"a"]], 8, [b"a", b"b"]),
    ]

    def test_splitters(self):
        for name, samples, parts, want in self.CASES:
            with self.subTest(name):
                got = keys.choose_splitters(samples, parts)
                self.assertEqual(got, want)
                self.assertEqual(got, sorted(set(got)))
                self.assertLessEqual(len(got), max(parts - 1, 0))

    def test_ranges_are_bounded_by_the_threads(self):
        self.assertEqual(programs.range_count(10, 1, 2), programs.RANGES_PER_THREAD * 2)
        self.assertEqual(programs.range_count(10, 5, 8), 2)
        self.assertEqual(programs.range_count(0, 5, 8), 1)


class Ranges(Files):
    """split parts a shard's lines by range, run by run; each range reads
    only its own slice of each cut file."""

    def test_each_range_gets_its_lines_from_its_slice(self):
        lines = [b"%c%d" % (b"abcdefgh"[i * 5 % 8], i) for i in range(300)]
        data = b"".join(line + LF for line in lines)
        scratch = self.dir.name
        splitters = [keys.sort_key(b"c\n", (1, 1)), keys.sort_key(b"f\n", (1, 1))]
        shards = plan.plan(self.files(data), 500)
        original = tasks.line_runs
        tasks.line_runs = lambda pieces: plan.line_runs(pieces, 100)  # several runs a shard
        try:
            for i, shard in enumerate(shards):
                tasks.split((1, 1), splitters, scratch, i, shard)
        finally:
            tasks.line_runs = original
        for j in range(3):
            with self.subTest(range=j):
                got = sorted(plan.lines_of(tasks.read_shard(
                    tasks.range_pieces(scratch, len(shards), 3, j))))
                want = sorted(line + LF for line in lines
                              if sum(keys.sort_key(line + LF, (1, 1)) > s for s in splitters) == j)
                self.assertEqual(got, want)
        cut = tasks.scratch_file(scratch, "cut", 0)
        runs = len(list(plan.line_runs([(p, s, n) for p, s, n in shards[0]], 100)))
        self.assertEqual(os.path.getsize(cut), 3 * runs * 16)
        self.assertEqual(len(tasks.range_slice(cut, 3, 2)), runs)

    def test_a_range_reads_only_its_slice(self):
        # The bytes the process reads (rchar) while a range reads a cut file
        # of three ranges' slices are its slice's, not the file's.
        def read_so_far():
            with open("/proc/self/io") as f:
                return int(next(line for line in f if line.startswith("rchar:")).split()[1])

        runs, ranges = 20000, 3
        cut = os.path.join(self.dir.name, "cut0")
        values = tasks.array.array("Q", range(2 * runs * ranges))
        with open(cut, "wb") as f:
            values.tofile(f)
        before = read_so_far()
        got = tasks.range_slice(cut, ranges, 1)
        read = read_so_far() - before
        self.assertEqual(got[0], (2 * runs, 2 * runs + 1))
        self.assertEqual(len(got), runs)
        self.assertLess(read, runs * 16 + 4096)
        self.assertGreaterEqual(read, runs * 16)


class Stopping(unittest.TestCase):
    def test_a_stopped_sort_cleans_up_its_directory(self):
        # sort, stopped while it reads, ends by SIGTERM and removes its
        # private directory; SIGKILL would leave it.
        with tempfile.TemporaryDirectory() as tmp:
            sort = subprocess.Popen([os.path.join(BINDIR, "sort")], stdin=subprocess.PIPE,
                                    stdout=subprocess.DEVNULL, env=dict(os.environ, TMPDIR=tmp))
            block = b"".join(b"%d some words of a line\n" % (i * 7919 % 100000)
                             for i in range(100000))
            deadline = time.monotonic() + 60
            while not os.listdir(tmp) and time.monotonic() < deadline:
                sort.stdin.write(block)
                sort.stdin.flush()
            self.assertTrue(os.listdir(tmp), "sort made no directory")
            tasks.stop_all([sort])
            sort.stdin.close()
            self.assertEqual(sort.returncode, -signal.SIGTERM)
            self.assertEqual(os.listdir(tmp), [])


class CommandLine(unittest.TestCase):
    def test_words_of_each_program(self):
        cases = [
            ("find", ["a", "f1", "f2"], ["a"], ["f1", "f2"]),
            ("sort", ["1", "10", "f"], ["1", "10"], ["f"]),
            ("sort", [" 3", "f", "g"], [" 3"], ["f", "g"]),
            ("sort", ["1", "2", "3"], ["1", "2"], ["3"]),
            ("sort", ["٣", "f"], [], ["٣", "f"]),  # not ASCII digits: a file
            ("rowtally", ["f", "g"], [], ["f", "g"]),
            ("detamp", ["a.sq", "out/", "/r"], ["out/", "/r"], ["a.sq"]),
            ("detamp", ["/d", "a.sq", "/r", "b.sq", "out/"], ["out/", "/d", "/r"],
             ["a.sq", "b.sq"]),
            ("detamp", ["/tmp/a.sq", "/x/y/"], ["/x/y/"], ["/tmp/a.sq"]),
        ]
        for program, words, own, files in cases:
            with self.subTest(program, words=words):
                self.assertEqual(cli.split_words(program, words), (own, files))

    def test_no_files(self):
        for program, words in (("rowtally", []), ("find", ["a"]), ("detamp", ["out/", "/r"]),
                               ("sort", ["1", "2"])):
            with self.subTest(program, words=words), self.assertRaises(Failure):
                cli.split_words(program, words)

    def test_options(self):
        options = cli.parse(["--scheduler=tcp://h:1", "--shard-size", "30", "--wait=5",
                             "find", "--x", "f"])
        self.assertEqual((options.scheduler, options.shard_size, options.wait, options.local),
                         ("tcp://h:1", 30, 5, None))
        self.assertEqual((options.program, options.words), ("find", ["--x", "f"]))
        self.assertEqual(cli.parse(["--local", "3", "sort", "f"]).local, 3)

    def test_mistakes_are_one_line(self):
        cases = [
            (["srot", "f"], "bracetools-dask: no program named srot"),
            (["--scheduler", "", "rowtally", "f"], "bracetools-dask: argument --scheduler"),
            (["--local", "٣", "rowtally", "f"], "bracetools-dask: argument --local"),
            (["--shard-size", "²", "rowtally", "f"], "bracetools-dask: argument --shard-size"),
            (["--local", "0", "rowtally", "f"], "bracetools-dask: argument --local"),
            (["--local", "2", "--scheduler", "x", "rowtally", "f"], "bracetools-dask: argument"),
            (["--bogus", "rowtally", "f"], "bracetools-dask: unrecognized arguments"),
            (["--local", "2"], "bracetools-dask: the following arguments are required"),
            ([], "usage: bracetools-dask [--scheduler ADDRESS | --local N]"),
        ]
        for argv, start in cases:
            with self.subTest(argv=argv):
                with self.assertRaises(Failure) as caught:
                    cli.parse(argv)
                self.assertTrue(caught.exception.args[0].startswith(start),
                                caught.exception.args[0])
                self.assertNotIn("\n", caught.exception.args[0])

    def test_help_and_version_on_standard_output(self):
        for argv, start in ((["--help"], "usage: bracetools-dask"), (["-h"], "usage:"),
                            (["--version"], f"bracetools-dask {PROJECT_VERSION}\n")):
            with self.subTest(argv=argv):
                out = io.StringIO()
                with redirect_stdout(out), self.assertRaises(SystemExit) as caught:
                    cli.parse(argv)
                self.assertEqual(caught.exception.code, 0)
                self.assertTrue(out.getvalue().startswith(start), out.getvalue())
        self.assertEqual(VERSION, PROJECT_VERSION)

    def test_detamp_options_by_detamps_rule(self):
        for word, option in (("/r", True), ("/d", True), ("/tmp/out/", False),
                             ("/x.sq", False), ("out/", False), ("/a\\b", False)):
            with self.subTest(word=word):
                self.assertEqual(bool(cli.DETAMP_OPTION.fullmatch(word)), option)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[4:])
