#!/usr/bin/python3
"""Draws the benchmark results that bench/*.sh recorded in bench/results.tsv
as bench.svg beside the README, and prints them as the README's table.

For each benchmark: the machine it ran on and its load, then for each case
two bars, ours and the host's program, in median seconds, with the ratio.

Usage: bench/chart.py [RESULTS [SVG]]   (default: bench/results.tsv, bench.svg)
"""

import html
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TITLES = {"find": "find against grep -n (LC_ALL=C), 100 MB of text",
          "counters": "the counters against wc, 100 MB of text"}
BAR, GAP, LEFT, WIDTH = 14, 10, 190, 760


def load(path):
    benches = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            bench = benches.setdefault(fields[0], {"machine": "", "cases": []})
            if fields[1] == "machine":
                bench["machine"] = fields[2]
            else:
                name, ours, peer, theirs = fields[2:6]
                bench["cases"].append((name, float(ours), peer, float(theirs)))
    return benches


def svg(benches):
    out, y = [], 10
    for name, bench in benches.items():
        top = max(max(c[1], c[3]) for c in bench["cases"])
        scale = (WIDTH - LEFT - 120) / top
        out.append(f'<text x="10" y="{y + 16}" font-size="15" font-weight="bold">'
                   f'{html.escape(TITLES.get(name, name))}</text>')
        out.append(f'<text x="10" y="{y + 34}" font-size="11" fill="#555">'
                   f'{html.escape(bench["machine"])}</text>')
        y += 46
        for case, ours, peer, theirs in bench["cases"]:
            out.append(f'<text x="{LEFT - 8}" y="{y + BAR + 3}" font-size="12" '
                       f'text-anchor="end">{html.escape(case)}</text>')
            for k, (who, seconds, colour) in enumerate(
                    (("ours", ours, "#2b6cb0"), (peer, theirs, "#a0aec0"))):
                top_y = y + k * BAR
                length = max(1, seconds * scale)
                out.append(f'<rect x="{LEFT}" y="{top_y}" width="{length:.1f}" '
                           f'height="{BAR - 2}" fill="{colour}"/>')
                label = f"{seconds:.3f} s {who}"
                if k == 0:
                    label += f" ({ours / theirs:.2f}×)"
                out.append(f'<text x="{LEFT + length + 5:.1f}" y="{top_y + BAR - 4}" '
                           f'font-size="11">{html.escape(label)}</text>')
            y += 2 * BAR + GAP
        y += 14
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{WIDTH}" height="{y}" '
            f'viewBox="0 0 {WIDTH} {y}" font-family="sans-serif">\n'
            f'<rect width="100%" height="100%" fill="white"/>\n'
            + "\n".join(out) + "\n</svg>\n")


def table(benches):
    rows = ["| benchmark | case | ours (s) | host (s) | ours / host |", "|---|---|---|---|---|"]
    for name, bench in benches.items():
        for case, ours, peer, theirs in bench["cases"]:
            rows.append(f"| {name} | {case} | {ours:.3f} | {theirs:.3f} ({peer}) "
                        f"| {ours / theirs:.2f} |")
    return "\n".join(rows)


def main():
    results = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "bench/results.tsv")
    target = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "bench.svg")
    benches = load(results)
    with open(target, "w", encoding="utf-8") as f:
        f.write(svg(benches))
    print(table(benches))
    for name, bench in benches.items():
        print(f"\n{name}: {bench['machine']}")


main()
