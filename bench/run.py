"""Times min-removals against the alternatives a user would pick, on inputs of
fixed shape, and writes the figures to bench/RESULTS.md.

    python3 bench/run.py            # the full run (a few minutes)
    python3 bench/run.py --smoke    # tiny inputs, two rounds, no claims

Peers, run in the same session on the same files:
  plain       the straightforward build: std::map, a buffer sized by the claimed
              count, std::endl, no input checks (bench/plain.cpp)
  batch       a Python script with collections.Counter that reads everything,
              then writes every answer at once (bench/batch.py)
  read floor  the same extraction and per-answer flush with no tally at all
              (bench/read_floor.cpp)

Each round runs every command once, back to back, under hyperfine; times and
ratios are medians over the rounds, so each ratio pairs runs made moments
apart on a shared, noisy machine. Peak memory is GNU time's maximum resident
set size, the median of three runs."""

import argparse
import json
import math
import os
import platform
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor
from datetime import date

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build", "bench")
sys.path.insert(0, os.path.join(ROOT, "bench"))
import generate  # noqa: E402

MAIN = ["a", "b", "c"]


def sh(*args, **kw):
    return subprocess.run(args, check=True, **kw)


def require_tools():
    missing = [t for t in ("hyperfine", "cmake", "valgrind") if shutil.which(t) is None]
    if not os.access("/usr/bin/time", os.X_OK):
        missing.append("GNU time (/usr/bin/time)")
    if missing:
        sys.exit("bench: missing " + ", ".join(missing) + "; on Debian: apt-get install hyperfine time cmake valgrind")


def build():
    sh("cmake", "--preset", "bench", cwd=ROOT, stdout=subprocess.DEVNULL)
    sh("cmake", "--build", "--preset", "bench", cwd=ROOT, stdout=subprocess.DEVNULL)


def peers():
    return {
        "min-removals": [os.path.join(BUILD, "min-removals")],
        "plain": [os.path.join(BUILD, "bench", "plain")],
        "batch": [sys.executable, os.path.join(ROOT, "bench", "batch.py")],
        "read floor": [os.path.join(BUILD, "bench", "read_floor")],
    }


def value_count(path):
    """The number of values in a batch (every token but the counts)."""
    with open(path, "rb") as f:
        tokens = f.read().split()
    return len(tokens) - 1 - int(tokens[0])


def output(cmd, path):
    with open(path, "rb") as f:
        return subprocess.run(cmd, stdin=f, capture_output=True, check=True).stdout


def check_agreement(cmds, path):
    """The program, plain and batch must give the same answers."""
    want = output(cmds["plain"], path)
    for name in ("min-removals", "batch"):
        if output(cmds[name], path) != want:
            sys.exit(f"bench: {name} disagrees with plain on {path}")


def rounds_of(cmds, path, rounds):
    """{name: [seconds per round]}: each round runs every command once, back to back."""
    times = {name: [] for name in cmds}
    names = list(cmds)
    with tempfile.TemporaryDirectory() as tmp:
        report = os.path.join(tmp, "h.json")
        for _ in range(rounds):
            lines = [" ".join(cmds[n]) + f" < {path}" for n in names]
            done = subprocess.run(["hyperfine", "--runs", "1", "--style", "none", "--export-json", report,
                                   *lines], capture_output=True, text=True)
            if done.returncode != 0:
                sys.exit(f"bench: hyperfine failed:\n{done.stdout}{done.stderr}")
            with open(report) as f:
                results = json.load(f)["results"]
            for name, result in zip(names, results):
                times[name].append(result["times"][0])
    return times


def peak_kib(cmd, path):
    runs = []
    for _ in range(3):
        with open(path, "rb") as f:
            done = subprocess.run(["/usr/bin/time", "-v", *cmd], stdin=f, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.PIPE, check=True, text=True)
        runs.append(int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", done.stderr).group(1)))
    return statistics.median(runs)


def instructions(cmd, path):
    """Instructions executed (callgrind): repeatable whatever else the machine is doing."""
    with open(path, "rb") as f:
        done = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", *cmd], stdin=f,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=True, text=True)
    return int(re.search(r"Collected : (\d+)", done.stderr).group(1))


def machine():
    model = "unknown processor"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    with open("/proc/meminfo") as f:
        mem_gib = int(f.readline().split()[1]) / 2**20
    compiler = subprocess.run(["g++", "--version"], capture_output=True, text=True).stdout.splitlines()[0]
    hyperfine = subprocess.run(["hyperfine", "--version"], capture_output=True, text=True).stdout.strip()
    return (f"{model}, {os.cpu_count()} cores, {mem_gib:.0f} GiB; {platform.system()} {platform.release()}; "
            f"{compiler}; Python {platform.python_version()}; {hyperfine}")


def ms(seconds):
    return f"{seconds * 1000:.1f} ms"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--smoke", action="store_true", help="tiny inputs and two rounds: checks the benchmark runs")
    parser.add_argument("--rounds", type=int, help="rounds per shape (default 9, or 2 with --smoke)")
    args = parser.parse_args()
    rounds = args.rounds or (2 if args.smoke else 9)
    scale = 1000 if args.smoke else 1
    results_path = os.path.join(BUILD, "RESULTS-smoke.md") if args.smoke else os.path.join(ROOT, "bench", "RESULTS.md")

    require_tools()
    print("bench: building", flush=True)
    build()
    data = os.path.join(BUILD, "data" if scale == 1 else f"data-scale{scale}")
    print(f"bench: writing inputs to {data}", flush=True)
    shapes = generate.write_inputs(data, scale)
    cmds = peers()
    for _, path in shapes.values():
        check_agreement(cmds, path)

    out = ["# Benchmark results", ""]
    if args.smoke:
        out += ["Smoke run on tiny inputs: it shows the benchmark works, and its figures mean nothing.", ""]
    out += [f"Run on {date.today().isoformat()} with `python3 bench/run.py{' --smoke' if args.smoke else ''}`.",
            f"Machine: {machine()}.", "",
            f"Times are medians over {rounds} rounds; in each round every command runs once, back to back "
            "(hyperfine, output to /dev/null). A ratio is the median of the per-round ratios, with the lowest "
            "and highest in brackets. Peak memory is the maximum resident set size (GNU time -v), median of 3 runs.",
            ""]

    out += ["## Shapes", ""]
    out += [f"- ({name}) {shapes[name][0]}" for name in MAIN]
    out += ["", "| shape | program | median time | ratio to plain | ratio to batch | peak memory | values/s |",
            "| --- | --- | --- | --- | --- | --- | --- |"]
    for name in MAIN:
        what, path = shapes[name]
        print(f"bench: shape {name}: {what}", flush=True)
        values = value_count(path)
        times = rounds_of(cmds, path, rounds)
        for peer, cmd in cmds.items():
            median = statistics.median(times[peer])
            cells = []
            for base in ("plain", "batch"):
                ratios = [t / b for t, b in zip(times[peer], times[base])]
                cells.append(f"{statistics.median(ratios):.2f} [{min(ratios):.2f}–{max(ratios):.2f}]")
            out.append(f"| ({name}) | {peer} | {ms(median)} | {cells[0]} | {cells[1]} | "
                       f"{peak_kib(cmd, path) / 1024:.1f} MiB | {values / median / 1e6:.2f} M |")
    out.append("")

    out += ["## Scaling with the number of distinct values", "",
            "One test case of n distinct values spread over the 32-bit range. The tree's share is the program's "
            "cost less the read floor's on the same input, in time and in instructions executed (callgrind, "
            "which counts the same whatever else the machine does). A balanced tree does O(log n) work per "
            "value, so a share divided by log2 n should stay flat or fall.", "",
            "| n | min-removals | read floor | plain | ns per value | tree ns per value | tree ns / log2 n "
            "| tree instructions per value | tree instructions / log2 n |",
            "| --- | --- | --- | --- | --- | --- | --- | --- | --- |"]
    scaling = {k: cmds[k] for k in ("min-removals", "read floor", "plain")}
    for name, (what, path) in shapes.items():
        if not name.startswith("d"):
            continue
        print(f"bench: scaling {name}: {what}", flush=True)
        n = value_count(path)
        log_n = math.log2(max(n, 2))
        times = {k: statistics.median(v) for k, v in rounds_of(scaling, path, rounds).items()}
        with ThreadPoolExecutor(2) as pool:
            ours, floor = pool.map(lambda k: instructions(cmds[k], path), ["min-removals", "read floor"])
        tree_ns = (times["min-removals"] - times["read floor"]) / n * 1e9
        tree_instructions = (ours - floor) / n
        out.append(f"| {n:,} | {ms(times['min-removals'])} | {ms(times['read floor'])} | {ms(times['plain'])} "
                   f"| {times['min-removals'] / n * 1e9:.0f} | {tree_ns:.0f} | {tree_ns / log_n:.1f} "
                   f"| {tree_instructions:.0f} | {tree_instructions / log_n:.1f} |")
    out.append("")

    out += ["## Memory on one long test case", "",
            "One test case of many values from a few distinct values, so that peak memory is the value "
            "buffer's: plain holds exactly n values in one vector sized by the value count; the program grows "
            "its buffer with the values that arrive. Peak resident memory (GNU time -v), median of 3 runs.", "",
            "| n | min-removals | plain | ratio to plain |", "| --- | --- | --- | --- |"]
    for name, (what, path) in shapes.items():
        if not name.startswith("m"):
            continue
        print(f"bench: memory {name}: {what}", flush=True)
        ours, plain = peak_kib(cmds["min-removals"], path), peak_kib(cmds["plain"], path)
        out.append(f"| {value_count(path):,} | {ours / 1024:.1f} MiB | {plain / 1024:.1f} MiB | {ours / plain:.3f} |")
    out.append("")

    with open(results_path, "w") as f:
        f.write("\n".join(out))
    print(f"bench: wrote {results_path}")


if __name__ == "__main__":
    main()
