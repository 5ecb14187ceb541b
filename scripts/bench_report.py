#!/usr/bin/env python3
"""Pairs the medians of pyxcfl_bench runs by bench/figures.tsv and judges each figure.

Usage: bench_report.py FIGURES OUTDIR [--filter REGEX] ARCH=RESULTS.json[,MORE.json]...

Several results files of one architecture are merged; a benchmark measured in a later file
replaces what an earlier one said of it (a skip where it could not run, for one).

Prints one table (figure, architecture, library, peer, ratio, target, met), writes it as
OUTDIR/report.json and the chart's data and gnuplot script as OUTDIR/ratios.dat and
OUTDIR/ratios.gp. A missed target is reported, never an error: the exit status is 0 unless the
input cannot be read.
"""
import json
import math
import re
import sys
from pathlib import Path

TO_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def read_figures(path):
    rows, header = [], None
    for line in Path(path).read_text(encoding="utf-8").splitlines():
        if not line.strip() or line.startswith("#"):
            continue
        cells = line.split("\t")
        if header is None:
            header = cells
            continue
        if len(cells) != len(header):
            raise ValueError(f"{path}: {len(cells)} cells where {len(header)} expected: {line}")
        row = dict(zip(header, cells))
        row["target"] = float(row["target"])
        if row["measure"] not in ("time", "throughput"):
            raise ValueError(f"{path}: measure must be time or throughput: {line}")
        rows.append(row)
    return rows


def read_medians(path):
    """Benchmark name -> median real time in ns, or the error text of a benchmark that skipped."""
    medians, errors = {}, {}
    for entry in json.loads(Path(path).read_text(encoding="utf-8")).get("benchmarks", []):
        name = entry.get("run_name", entry["name"])
        if entry.get("error_occurred"):
            errors[name] = entry.get("error_message", "error")
            continue
        if entry.get("run_type") == "aggregate" and entry.get("aggregate_name") != "median":
            continue
        # Without repetitions there is no aggregate: the one run is its own median.
        if entry.get("run_type") == "iteration" and name in medians:
            continue
        medians[name] = entry["real_time"] * TO_NS[entry.get("time_unit", "ns")]
    return medians, errors


def read_runs(paths):
    medians, errors = {}, {}
    for path in paths:
        more_medians, more_errors = read_medians(path)
        for name in more_medians:
            errors.pop(name, None)
        medians.update(more_medians)
        errors.update({k: v for k, v in more_errors.items() if k not in medians})
    return medians, errors


def judge(row, arch, medians, errors):
    result = {
        "figure": row["figure"], "issue": row["issue"], "arch": arch,
        "library": row["library"], "peer": row["peer"], "peer_name": row["peer_name"],
        "measure": row["measure"], "target": row["target"], "target_from": row["target_from"],
        "state": row["state"], "library_ns": None, "peer_ns": None, "ratio": None,
        "met": None, "note": "",
    }
    for side in ("library", "peer"):
        name = row[side]
        if name in errors:
            result["note"] = f"skipped: {errors[name]}"
            return result
        if name not in medians:
            result["note"] = "missing" + (" (pending)" if row["state"] == "pending" else "")
            return result
        result[f"{side}_ns"] = medians[name]
    lib, peer = result["library_ns"], result["peer_ns"]
    if row["measure"] == "time":
        result["ratio"] = lib / peer
        result["met"] = result["ratio"] <= row["target"]
    else:
        result["ratio"] = peer / lib
        result["met"] = result["ratio"] >= row["target"]
    return result


def format_ns(ns):
    if ns is None:
        return "-"
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= scale:
            return f"{ns / scale:.3g} {unit}"
    return f"{ns:.3g} ns"


def target_text(result):
    bound = "<=" if result["measure"] == "time" else ">="
    what = "time" if result["measure"] == "time" else "thru"
    return f"{what} {bound} {result['target']:g}"


def print_table(results):
    head = ("figure", "issue", "arch", "library", "peer", "ratio", "target", "met")
    lines = []
    for r in results:
        met = r["note"] if r["met"] is None else ("yes" if r["met"] else "NO")
        ratio = "-" if r["ratio"] is None else f"{r['ratio']:.2f}"
        lines.append((r["figure"], r["issue"], r["arch"], format_ns(r["library_ns"]),
                      f"{format_ns(r['peer_ns'])} ({r['peer_name']})", ratio,
                      target_text(r) + ("*" if r["target_from"] == "assumed" else ""), met))
    widths = [max(len(str(x[i])) for x in [head] + lines) for i in range(len(head))]
    for line in [head] + lines:
        print("  ".join(str(c).ljust(w) for c, w in zip(line, widths)).rstrip())
    judged = [r for r in results if r["met"] is not None]
    print(f"\n{sum(r['met'] for r in judged)} of {len(judged)} measured figures meet their target; "
          f"{len(results) - len(judged)} not measured. Medians of real time; ratio = library / "
          "peer for time, library throughput / peer throughput for thru; * = target assumed.")


def write_chart_inputs(results, archs, outdir):
    """One line per figure: its label, the ratio per architecture and the target.

    The chart shows ratio / target on a log scale, so that every figure meets its target below
    1 whichever its direction: a time ratio over its ceiling, or the ceiling over a throughput
    ratio.
    """
    figures = []
    for r in results:
        if r["figure"] not in figures:
            figures.append(r["figure"])
    by_key = {(r["figure"], r["arch"]): r for r in results}
    lines = ["# index label " + " ".join(archs)]
    for index, figure in enumerate(figures):
        cells = []
        for arch in archs:
            r = by_key.get((figure, arch))
            if r is None or r["ratio"] is None:
                cells.append("?")
            elif r["measure"] == "time":
                cells.append(f"{r['ratio'] / r['target']:.4f}")
            else:
                cells.append(f"{r['target'] / r['ratio']:.4f}")
        lines.append(f"{index} \"{figure}\" " + " ".join(cells))
    (outdir / "ratios.dat").write_text("\n".join(lines) + "\n", encoding="utf-8")
    drawn = [float(c) for line in lines[1:] for c in line.split()[2:] if c != "?"] or [1.0]
    low = 2.0 ** math.floor(math.log2(min(min(drawn), 0.5)))
    high = 2.0 ** math.ceil(math.log2(max(max(drawn), 2.0)))
    tics = []
    power = low
    while power <= high:
        tics.append(f"'{power:g}' {power:g}" if power >= 1 else f"'1/{1 / power:g}' {power:g}")
        power *= 2
    width = max(800, 28 * len(figures) * max(1, len(archs)))
    bars = len(archs)
    box = 0.8 / max(1, bars)
    plots = []
    for i, arch in enumerate(archs):
        offset = (i - (bars - 1) / 2) * box
        plots.append(f"'ratios.dat' using ($1{offset:+.3f}):{i + 3} with boxes title '{arch}'")
    plots.append("1 with lines lw 2 lc rgb 'black' title 'target'")
    script = f"""set terminal svg size {width},560 dynamic font 'sans,11'
set output 'ratios.svg'
set datafile missing '?'
set title 'libpyxcfl against its peers (median ratio over target; below 1 meets it)'
set logscale y 2
set termoption noenhanced
set yrange [{low:g}:{high:g}]
set ytics ({", ".join(tics)})
set grid ytics
set style fill solid 0.8 border -1
set boxwidth {box:.3f}
set xrange [-0.6:{len(figures) - 0.4}]
set xtics rotate by -60 scale 0 nomirror
set xtics ({", ".join(f'"{f}" {i}' for i, f in enumerate(figures))})
set key outside right top vertical
set bmargin 12
plot {", ".join(plots)}
"""
    (outdir / "ratios.gp").write_text(script, encoding="utf-8")


def main(argv):
    args = list(argv[1:])
    pattern = None
    if "--filter" in args:
        at = args.index("--filter")
        pattern = re.compile(args[at + 1])
        del args[at:at + 2]
    if len(args) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    figures, outdir = read_figures(args[0]), Path(args[1])
    outdir.mkdir(parents=True, exist_ok=True)
    if pattern is not None:
        figures = [f for f in figures
                   if pattern.search(f["library"]) or pattern.search(f["peer"])]
    runs = [argument.split("=", 1) for argument in args[2:]]
    measured = {arch: read_runs(paths.split(",")) for arch, paths in runs}
    results = [judge(row, arch, *measured[arch]) for row in figures for arch, _ in runs]
    print_table(results)
    report = {"figures": results}
    (outdir / "report.json").write_text(json.dumps(report, indent=2) + "\n", encoding="utf-8")
    write_chart_inputs(results, [arch for arch, _ in runs], outdir)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
