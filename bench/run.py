"""Times min-removals against the alternatives a user would pick, on inputs of
fixed shape; keeps every figure of every run in bench/results.json and writes
the tables and the analysis in bench/RESULTS.md from that file.

    python3 bench/run.py                         # the full run (about 15 minutes)
    python3 bench/run.py --smoke                 # tiny inputs, two rounds, no claims
    python3 bench/run.py --report results.json   # tables again from raw figures

The compared commands are the data in PEERS. Each round runs every command
of a shape once, back to back, under hyperfine; times and ratios are medians
over the rounds, so each ratio pairs runs made moments apart on a shared,
noisy machine. Peak memory is GNU time's maximum resident set size, the median
of three runs. Instructions are counted by callgrind, which gives the same
count whatever else the machine is doing."""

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

# The compared commands: {name: (argv, what it is)}.
PEERS = {
    "min-removals": ([os.path.join(BUILD, "min-removals")], "this program"),
    "plain": ([os.path.join(BUILD, "bench", "plain")],
              "the straightforward C++ build: std::map, a buffer sized by the value count, std::endl, "
              "stream extraction, no input checks (bench/plain.cpp)"),
    "batch": ([sys.executable, os.path.join(ROOT, "bench", "batch.py")],
              "a Python script with collections.Counter that reads all input, then writes every answer "
              "(bench/batch.py)"),
    "read floor": ([os.path.join(BUILD, "bench", "read_floor")],
                   "this program's reading and per-answer flush with no tally and no buffer (bench/read_floor.cpp)"),
    "small pages": ([os.path.join(BUILD, "bench", "small_pages"), os.path.join(BUILD, "min-removals")],
                    "this program with transparent huge pages turned off for the process (bench/small_pages.cpp)"),
}
# Which peers each kind of shape compares, and what is measured for it.
TIMED = {"main": ["min-removals", "plain", "batch", "read floor"],
         "scaling": ["min-removals", "small pages", "read floor", "plain"]}
PEAK = {"main": TIMED["main"], "memory": ["min-removals", "plain"]}
COUNTED = {"scaling": ["min-removals", "read floor"]}
# Goals for the CPU-time ratio to plain (median over the rounds).
TARGETS = {"d500k": 0.72, "d2000k": 0.75, "b": 1.05, "c": 1.05}
MEMORY_TARGET = 1.05


def kind(shape):
    return {"d": "scaling", "m": "memory"}.get(shape[0], "main")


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


def value_count(path):
    """The number of values in a batch (every token but the counts)."""
    with open(path, "rb") as f:
        tokens = f.read().split()
    return len(tokens) - 1 - int(tokens[0])


def output(cmd, path):
    with open(path, "rb") as f:
        return subprocess.run(cmd, stdin=f, capture_output=True, check=True).stdout


def check_agreement(names, path):
    """Every peer that answers must give plain's answers."""
    want = output(PEERS["plain"][0], path)
    for name in names:
        if name not in ("plain", "read floor") and output(PEERS[name][0], path) != want:
            sys.exit(f"bench: {name} disagrees with plain on {path}")


def rounds_of(names, path, rounds):
    """[{name: {wall, user, system}}] per round: each round runs every command once, back to back."""
    out = []
    with tempfile.TemporaryDirectory() as tmp:
        report = os.path.join(tmp, "h.json")
        lines = [" ".join(PEERS[n][0]) + f" < {path}" for n in names]
        for _ in range(rounds):
            done = subprocess.run(["hyperfine", "--runs", "1", "--style", "none", "--export-json", report, *lines],
                                  capture_output=True, text=True)
            if done.returncode != 0:
                sys.exit(f"bench: hyperfine failed:\n{done.stdout}{done.stderr}")
            with open(report) as f:
                results = json.load(f)["results"]
            out.append({n: {"wall": r["times"][0], "user": r["user"], "system": r["system"]}
                        for n, r in zip(names, results)})
    return out


def peak_kib(cmd, path):
    runs = []
    for _ in range(3):
        with open(path, "rb") as f:
            done = subprocess.run(["/usr/bin/time", "-v", *cmd], stdin=f, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.PIPE, check=True, text=True)
        runs.append(int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", done.stderr).group(1)))
    return runs


def instructions(cmd, path):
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
    thp = "unknown"
    if os.path.exists("/sys/kernel/mm/transparent_hugepage/enabled"):
        with open("/sys/kernel/mm/transparent_hugepage/enabled") as f:
            thp = re.search(r"\[(\w+)\]", f.read()).group(1)
    compiler = subprocess.run(["g++", "--version"], capture_output=True, text=True).stdout.splitlines()[0]
    hyperfine = subprocess.run(["hyperfine", "--version"], capture_output=True, text=True).stdout.strip()
    return (f"{model}, {os.cpu_count()} cores, {mem_gib:.0f} GiB; {platform.system()} {platform.release()}, "
            f"transparent huge pages \"{thp}\"; {compiler}; Python {platform.python_version()}; {hyperfine}")


def shown(arg):
    """An argument as a reader would type it."""
    if arg == sys.executable:
        return "python3"
    return os.path.relpath(arg, ROOT) if arg.startswith(ROOT) else arg


def measure(smoke, rounds):
    """Runs everything; returns the raw figures."""
    require_tools()
    print("bench: building", flush=True)
    build()
    scale = 1000 if smoke else 1
    data = os.path.join(BUILD, "data" if scale == 1 else f"data-scale{scale}")
    print(f"bench: writing inputs to {data}", flush=True)
    raw = {"date": date.today().isoformat(), "command": "python3 bench/run.py" + (" --smoke" if smoke else ""),
           "machine": machine(), "rounds": rounds,
           "peers": {name: {"command": " ".join(shown(a) for a in argv), "what": what}
                     for name, (argv, what) in PEERS.items()},
           "shapes": {}}
    for name, (what, path) in generate.write_inputs(data, scale).items():
        k = kind(name)
        print(f"bench: {name}: {what}", flush=True)
        check_agreement(set(TIMED.get(k, [])) | set(PEAK.get(k, [])), path)
        entry = {"what": what, "kind": k, "values": value_count(path)}
        if k in TIMED:
            entry["rounds"] = rounds_of(TIMED[k], path, rounds)
        if k in PEAK:
            entry["peak_kib"] = {n: peak_kib(PEERS[n][0], path) for n in PEAK[k]}
        if k in COUNTED:
            with ThreadPoolExecutor(len(COUNTED[k])) as pool:
                counts = pool.map(lambda n: instructions(PEERS[n][0], path), COUNTED[k])
                entry["instructions"] = dict(zip(COUNTED[k], counts))
        raw["shapes"][name] = entry
    return raw


# The report: everything below reads the raw figures only.

def cpu(run):
    return run["user"] + run["system"]


def median_of(entry, peer, figure=cpu):
    return statistics.median(figure(r[peer]) for r in entry["rounds"])


def ratio(entry, peer, base, figure=cpu):
    """(median, lowest, highest) of the per-round ratios peer/base."""
    ratios = [figure(r[peer]) / figure(r[base]) for r in entry["rounds"]]
    return statistics.median(ratios), min(ratios), max(ratios)


def show_ratio(r):
    return f"{r[0]:.2f} [{r[1]:.2f}–{r[2]:.2f}]"


def peak_mib(entry, peer):
    return statistics.median(entry["peak_kib"][peer]) / 1024


def ms(seconds):
    return f"{seconds * 1000:.0f} ms"


def report(raw):
    shapes = raw["shapes"]
    by_kind = {k: {n: e for n, e in shapes.items() if e["kind"] == k} for k in ("main", "scaling", "memory")}
    out = ["# Benchmark results", ""]
    if "--smoke" in raw["command"]:
        out += ["Smoke run on tiny inputs: it shows the benchmark works, and its figures mean nothing.", ""]
    out += [f"Run on {raw['date']} with `{raw['command']}`; every figure of every run is in "
            "[results.json](results.json), and `python3 bench/run.py --report bench/results.json` writes this "
            "page again from it.", "", f"Machine: {raw['machine']}.", "",
            f"Each shape ran {raw['rounds']} rounds; in each round every compared command runs once, back to back "
            "(hyperfine, output to /dev/null). CPU time is user plus system time. A ratio is the median of the "
            "per-round ratios of CPU time, with the lowest and highest in brackets. Peak memory is the maximum "
            "resident set size (GNU time -v), median of 3 runs.", "", "## Compared commands", ""]
    out += [f"- **{name}** (`{p['command']}`): {p['what']}" for name, p in raw["peers"].items()]

    out += ["", "## Goals", "", "| shape | CPU time to plain | goal | met |", "| --- | --- | --- | --- |"]
    for name, goal in TARGETS.items():
        if name in shapes:
            r = ratio(shapes[name], "min-removals", "plain")
            out.append(f"| {shapes[name]['what']} | {show_ratio(r)} | ≤ {goal:.2f} | {'yes' if r[0] <= goal else 'no'} |")
    for name, entry in by_kind["memory"].items():
        r = peak_mib(entry, "min-removals") / peak_mib(entry, "plain")
        out.append(f"| {entry['what']} | peak memory {r:.3f} of plain | ≤ {MEMORY_TARGET:.2f} | "
                   f"{'yes' if r <= MEMORY_TARGET else 'no'} |")

    out += ["", "## Shapes a user meets", ""]
    out += [f"- ({name}) {e['what']}" for name, e in by_kind["main"].items()]
    out += ["", "| shape | program | median wall time | median CPU time | CPU to plain | CPU to batch | peak memory |",
            "| --- | --- | --- | --- | --- | --- | --- |"]
    for name, e in by_kind["main"].items():
        for peer in TIMED["main"]:
            out.append(f"| ({name}) | {peer} | {ms(median_of(e, peer, lambda r: r['wall']))} | {ms(median_of(e, peer))} "
                       f"| {show_ratio(ratio(e, peer, 'plain'))} | {show_ratio(ratio(e, peer, 'batch'))} "
                       f"| {peak_mib(e, peer):.1f} MiB |")

    out += ["", "## Scaling with the number of distinct values", "",
            "One test case of n distinct values spread over the 32-bit range. The tree's share is the program's "
            "CPU time (or instructions) less the read floor's on the same input.", "",
            "| n | min-removals | small pages | read floor | plain | to plain | to small pages | tree ns per value "
            "| tree ns / log2 n | tree instructions per value | tree instructions / log2 n |",
            "| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |"]
    levels = {}
    for name, e in by_kind["scaling"].items():
        n, log_n = e["values"], math.log2(max(e["values"], 2))
        tree_ns = (median_of(e, "min-removals") - median_of(e, "read floor")) / n * 1e9
        tree_instructions = (e["instructions"]["min-removals"] - e["instructions"]["read floor"]) / n
        levels[n] = (tree_ns / log_n, tree_instructions / log_n, ratio(e, "min-removals", "small pages")[0])
        out.append(f"| {n:,} | {ms(median_of(e, 'min-removals'))} | {ms(median_of(e, 'small pages'))} "
                   f"| {ms(median_of(e, 'read floor'))} | {ms(median_of(e, 'plain'))} "
                   f"| {show_ratio(ratio(e, 'min-removals', 'plain'))} "
                   f"| {show_ratio(ratio(e, 'min-removals', 'small pages'))} | {tree_ns:.0f} | {tree_ns / log_n:.1f} "
                   f"| {tree_instructions:.0f} | {tree_instructions / log_n:.1f} |")

    out += ["", "## Memory on one long test case", "",
            "Many values from a few distinct values, so that peak memory is the value buffer's: plain holds "
            "exactly n values in one vector sized by the value count.", "",
            "| n | min-removals | plain | ratio to plain |", "| --- | --- | --- | --- |"]
    for name, e in by_kind["memory"].items():
        ours, plain = peak_mib(e, "min-removals"), peak_mib(e, "plain")
        out.append(f"| {e['values']:,} | {ours:.1f} MiB | {plain:.1f} MiB | {ours / plain:.3f} |")

    out += ["", "## What the figures say", ""] + analysis(by_kind, levels)
    return "\n".join(out) + "\n"


def analysis(by_kind, levels):
    """Paragraphs whose every figure comes from the raw figures."""
    text = ["**Arena.** Each test case's tree nodes come from an arena of its own, so allocation is a pointer bump "
            "and a node takes its 40 bytes where malloc would hand out a 48-byte chunk; small test cases never "
            "leave a block on the stack, and the values go to an arena of their own that grows without copying."]
    main = by_kind["main"]
    if "b" in main:
        b = main["b"]
        text.append(f"**Reading.** Where values repeat, reading is most of the cost: on (b) the read floor takes "
                    f"{ratio(b, 'read floor', 'min-removals')[0]:.0%} of the program's CPU time. Each byte is taken "
                    f"off the synced stream buffer once and turned into a number as it passes, where plain's stream "
                    f"extraction makes several calls per byte: the program needs "
                    f"{ratio(b, 'min-removals', 'plain')[0]:.2f} of plain's CPU time there.")
    if levels:
        ns = sorted(levels)
        lo, hi = ns[0], ns[-1]
        per_level = [levels[n][1] for n in ns]
        text.append(f"**Caches and pages.** From {lo:,} to {hi:,} distinct values the tree's share grows from "
                    f"{levels[lo][0]:.0f} to {levels[hi][0]:.0f} ns per tree level, while the instructions per value "
                    f"and level stay between {min(per_level):.0f} and {max(per_level):.0f} (falling a little, as the "
                    f"per-value work outside the tree spreads over more levels): the work is logarithmic, "
                    f"the memory is not, as the tree outgrows the processor's caches and every step of a path "
                    f"becomes a miss. Tree nodes lie on transparent huge pages where the system offers them; with "
                    f"huge pages turned off for the process (small pages) the same binary on the same input takes "
                    f"{1 / levels[lo][2]:.2f}x the CPU time at {lo:,} and {1 / levels[hi][2]:.2f}x at {hi:,}.")
    return [p + "\n" for p in text]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--smoke", action="store_true", help="tiny inputs and two rounds: checks the benchmark runs")
    parser.add_argument("--rounds", type=int, help="rounds per shape (default 9, or 2 with --smoke)")
    parser.add_argument("--report", metavar="JSON", help="write the tables from these raw figures; run nothing")
    args = parser.parse_args()

    if args.report:
        raw_path = args.report
        with open(raw_path) as f:
            raw = json.load(f)
    else:
        where = BUILD if args.smoke else os.path.join(ROOT, "bench")
        raw_path = os.path.join(where, "results-smoke.json" if args.smoke else "results.json")
        raw = measure(args.smoke, args.rounds or (2 if args.smoke else 9))
        os.makedirs(where, exist_ok=True)
        with open(raw_path, "w") as f:
            json.dump(raw, f, indent=1)
        print(f"bench: wrote {raw_path}")
    results_path = os.path.join(os.path.dirname(os.path.abspath(raw_path)),
                                "RESULTS-smoke.md" if "--smoke" in raw["command"] else "RESULTS.md")
    with open(results_path, "w") as f:
        f.write(report(raw))
    print(f"bench: wrote {results_path}")


if __name__ == "__main__":
    main()
