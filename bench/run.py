"""Times min-removals against the alternatives a user would pick, on inputs of
fixed shape; keeps every figure of its run in bench/results.json, and from
that file writes the tables in bench/RESULTS.md (between its markers; the
text around them is written by hand) and the plots next to it.

    /usr/bin/python3 bench/run.py                               # the full run (8 minutes on 15 threads, under load)
    /usr/bin/python3 bench/run.py --smoke                       # tiny inputs, two rounds, no claims
    /usr/bin/python3 bench/run.py --report bench/results.json   # tables and plots again from raw figures

The plots need matplotlib (Debian: python3-matplotlib, for /usr/bin/python3).
A smoke run writes everything into build/bench/, never into bench/.

The compared commands are the data in PEERS; each compiled peer must be the
file its CMake target built, as CMake's file API names it, and results.json
records its sha256. Each round runs every command
of a shape once, back to back, under hyperfine; times and ratios are medians
over the rounds, so each ratio pairs runs made moments apart on a shared,
noisy machine. Peak memory is GNU time's maximum resident set size, the median
of three runs. Instructions are counted by callgrind, which gives the same
count whatever else the machine is doing. The smallest address-space limit
under which a command finishes is found by bisection to the MiB."""

import argparse
import hashlib
import json
import math
import os
import platform
import re
import shlex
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
sys.path.insert(0, os.path.join(ROOT, "tests"))
import generate  # noqa: E402
from builds import file_api  # noqa: E402

# The compared commands: {name: (argv, what it is)}.
PEERS = {
    "min-removals": ([os.path.join(BUILD, "min-removals")], "this program"),
    "reference": (
        [os.path.join(BUILD, "reference")],
        "the straightforward C++ build of the same program (tests/reference.cpp)",
    ),
    "python": (
        [sys.executable, os.path.join(ROOT, "bench", "python_counter.py")],
        "a Python script with collections.Counter that reads all input, then writes every answer "
        "(bench/python_counter.py)",
    ),
    "read floor": (
        [os.path.join(BUILD, "bench", "read_floor")],
        "this program's reading and per-answer flush with no tally and no buffer (bench/read_floor.cpp)",
    ),
}
# The CMake target that builds each compiled peer: the program timed under a peer's name must be the file that
# target built, as CMake's file API names it, so that the figures name what they measured.
TARGETS = {"min-removals": "min-removals", "reference": "reference", "read floor": "read_floor"}
# Which peers each kind of shape (generate.KINDS) compares, and what is measured for it.
TIMED = {
    "main": ["min-removals", "reference", "python", "read floor"],
    "scaling": ["min-removals", "read floor", "reference", "python"],
}
PEAK = {
    "main": TIMED["main"],
    "scaling": ["min-removals", "reference", "python"],
    "memory": ["min-removals", "reference"],
}
COUNTED = {"scaling": ["min-removals", "read floor"]}
# The smallest address-space limit is searched for on these shapes, for these peers: the scaling shapes up to a
# million distinct values and the memory shapes (a search runs each command about a dozen times).
LIMITED_SHAPES = ("d125k", "d250k", "d500k", "d1000k", "example", "m20M", "m40M")
LIMITED = ["min-removals", "reference"]
# The search doubles a limit from the first until the command finishes, giving up past the last.
FIRST_LIMIT_MIB, LAST_LIMIT_MIB = 4, 64 * 1024
# RESULTS.md is written by hand but for what lies between these two lines.
BEGIN = "<!-- begin: tables written by bench/run.py; the text outside these markers is written by hand -->"
END = "<!-- end: tables written by bench/run.py -->"


def sh(*args, **kw):
    return subprocess.run(args, check=True, **kw)


def pyplot():
    """matplotlib's pyplot with a file-only backend; a clear exit where matplotlib is missing."""
    try:
        import matplotlib
    except ImportError:
        sys.exit(
            f"bench: the plots need matplotlib, which {sys.executable} lacks; on Debian: apt-get install "
            "python3-matplotlib, then run this script with /usr/bin/python3"
        )
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    return plt


def require_tools():
    missing = [t for t in ("hyperfine", "cmake", "valgrind", "prlimit") if shutil.which(t) is None]
    if not os.access("/usr/bin/time", os.X_OK):
        missing.append("GNU time (/usr/bin/time)")
    if missing:
        sys.exit(
            "bench: missing "
            + ", ".join(missing)
            + "; on Debian: apt-get install hyperfine time cmake valgrind util-linux"
        )


def build():
    """Builds the peers; returns {target: the files it built} for every target, as CMake's file API gives them."""
    sh("cmake", "--preset", "bench", cwd=ROOT, stdout=subprocess.DEVNULL)
    sh("cmake", "--build", "--preset", "bench", cwd=ROOT, stdout=subprocess.DEVNULL)
    api = file_api(BUILD)
    return {target: api.artifacts(target) for target in api.targets}


def check_peers(built):
    """Every compiled peer (every peer run from the build) is timed as the file its target built, and no two
    peers are one program."""
    compiled = {name for name, (argv, _) in PEERS.items() if argv[0].startswith(BUILD + os.sep)}
    if compiled != set(TARGETS):
        sys.exit(
            f"bench: the peers run from {BUILD} are {sorted(compiled)}; their targets are named for {sorted(TARGETS)}"
        )
    for name, target in TARGETS.items():
        program = PEERS[name][0][0]
        if not any(os.path.exists(a) and os.path.samefile(program, a) for a in built.get(target, [])):
            sys.exit(
                f"bench: {name} is timed as {program}, which is not what the target {target} built: {built.get(target)}"
            )
    digests = {name: sha256(PEERS[name][0][0]) for name in TARGETS}
    if len(set(digests.values())) != len(digests):
        sys.exit(f"bench: two peers are the same program: {digests}")
    return digests


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def output(cmd, path):
    with open(path, "rb") as f:
        return subprocess.run(cmd, stdin=f, capture_output=True, check=True).stdout


def check_agreement(names, path):
    """Every peer that answers must give the reference's answers; returns them."""
    want = output(PEERS["reference"][0], path)
    wrong = [n for n in names if n not in ("reference", "read floor") and output(PEERS[n][0], path) != want]
    if wrong:
        sys.exit(f"bench: {', '.join(wrong)} disagrees with the reference on {path}")
    return want


def rounds_of(names, path, rounds):
    """[{name: {wall, user, system}}] per round: each round runs every command once, back to back."""
    out = []
    with tempfile.TemporaryDirectory() as tmp:
        report = os.path.join(tmp, "h.json")
        lines = [" ".join(PEERS[n][0]) + f" < {path}" for n in names]
        for _ in range(rounds):
            done = subprocess.run(
                ["hyperfine", "--runs", "1", "--style", "none", "--export-json", report, *lines],
                capture_output=True,
                text=True,
            )
            if done.returncode != 0:
                sys.exit(f"bench: hyperfine failed:\n{done.stdout}{done.stderr}")
            with open(report) as f:
                results = json.load(f)["results"]
            out.append(
                {n: {"wall": r["times"][0], "user": r["user"], "system": r["system"]} for n, r in zip(names, results)}
            )
    return out


def peak_kib(cmd, path):
    runs = []
    for _ in range(3):
        with open(path, "rb") as f:
            done = subprocess.run(
                ["/usr/bin/time", "-v", *cmd],
                stdin=f,
                stdout=subprocess.DEVNULL,
                stderr=subprocess.PIPE,
                check=True,
                text=True,
            )
        runs.append(int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", done.stderr).group(1)))
    return runs


def instructions(cmd, path):
    with open(path, "rb") as f:
        done = subprocess.run(
            ["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", *cmd],
            stdin=f,
            stdout=subprocess.DEVNULL,
            stderr=subprocess.PIPE,
            check=True,
            text=True,
        )
    return int(re.search(r"Collected : (\d+)", done.stderr).group(1))


def smallest_limit_mib(cmd, path, want):
    """The smallest address-space limit (RLIMIT_AS, set by util-linux's prlimit), in whole MiB, under which `cmd`
    ends on `path` with exit status 0 and the answers `want`. A limit doubled from FIRST_LIMIT_MIB until the command
    finishes bounds it above, the limit before that below, and bisection between them finds it; this takes it that a
    command which finishes under a limit finishes under any larger one."""

    def finishes(mib):
        with open(path, "rb") as f:
            done = subprocess.run(["prlimit", f"--as={mib * 2**20}", *cmd], stdin=f, capture_output=True)
        return done.returncode == 0 and done.stdout == want

    low, high = 0, FIRST_LIMIT_MIB  # low is known to be too small; high is to be tried
    while not finishes(high):
        if high >= LAST_LIMIT_MIB:
            sys.exit(f"bench: {cmd[0]} does not finish on {path} under {LAST_LIMIT_MIB} MiB of address space")
        low, high = high, high * 2
    while high - low > 1:
        middle = (low + high) // 2
        if finishes(middle):
            high = middle
        else:
            low = middle
    return high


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
    return (
        f"{model}, {os.cpu_count()} CPU threads, {mem_gib:.0f} GiB; {platform.system()} {platform.release()}, "
        f'transparent huge pages "{thp}"; {compiler}; Python {platform.python_version()}; {hyperfine}'
    )


def shown(arg):
    """An argument as a reader would type it from the top of the source tree."""
    return os.path.relpath(arg, ROOT) if arg.startswith(ROOT) else arg


def measure(smoke, rounds):
    """Runs everything; returns the raw figures."""
    require_tools()
    print("bench: building", flush=True)
    digests = check_peers(build())
    scale = 1000 if smoke else 1
    data = os.path.join(BUILD, "data" if scale == 1 else f"data-scale{scale}")
    print(f"bench: writing inputs to {data}", flush=True)
    raw = {
        "date": date.today().isoformat(),
        # The interpreter that ran, which has matplotlib (checked before the run), and so can write the report again.
        "command": shlex.join([shown(sys.executable), "bench/run.py", *sys.argv[1:]]),
        "smoke": smoke,
        "machine": machine(),
        "rounds": rounds,
        "peers": {
            name: {
                "command": " ".join(shown(a) for a in argv),
                "what": what,
                **({"sha256": digests[name]} if name in digests else {}),
            }
            for name, (argv, what) in PEERS.items()
        },
        "shapes": {},
    }
    for name, given in generate.write_inputs(data, scale).items():
        k, path = given.kind, given.path
        print(f"bench: {name}: {given.what}", flush=True)
        want = check_agreement(set(TIMED.get(k, [])) | set(PEAK.get(k, [])), path)
        entry = {"what": given.what, "kind": k, "values": given.values}
        if k in TIMED:
            entry["rounds"] = rounds_of(TIMED[k], path, rounds)
        if k in PEAK:
            entry["peak_kib"] = {n: peak_kib(PEERS[n][0], path) for n in PEAK[k]}
        if k in COUNTED:
            with ThreadPoolExecutor(len(COUNTED[k])) as pool:
                counts = pool.map(lambda n: instructions(PEERS[n][0], path), COUNTED[k])
                entry["instructions"] = dict(zip(COUNTED[k], counts))
        if name in LIMITED_SHAPES:
            # What a program reserves does not depend on what else runs: the peers' searches go side by side.
            with ThreadPoolExecutor(len(LIMITED)) as pool:
                limits = pool.map(lambda n: smallest_limit_mib(PEERS[n][0], path, want), LIMITED)
                entry["address_mib"] = dict(zip(LIMITED, limits))
        raw["shapes"][name] = entry
    return raw


# The figures of a shape, each taken of some peers.
FIGURES = ("rounds", "peak_kib", "instructions", "address_mib")


def unlike_published(raw) -> str | None:
    """Where a run measured other shapes, figures or peers than the published run (bench/results.json), the first
    such difference; None where it measured the same. So a smoke run shows the benchmark still measures all that
    RESULTS.md reports, and that its figures come from the benchmark as it is."""

    def measured(run):
        return {
            (shape, figure): sorted(e[figure][0] if figure == "rounds" else e[figure])
            for shape, e in run["shapes"].items()
            for figure in FIGURES
            if figure in e
        }

    with open(os.path.join(ROOT, "bench", "results.json")) as f:
        published = measured(json.load(f))
    ours = measured(raw)
    for shape, figure in sorted(ours.keys() | published.keys()):
        here, there = ours.get((shape, figure), []), published.get((shape, figure), [])
        if here != there:
            return (
                f"bench: {shape}: {figure} of {here or 'no peer'}, where bench/results.json has it of {there or 'none'}"
            )
    return None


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


def has_peak(entry, peer):
    return peer in entry.get("peak_kib", {})


def peak_mib(entry, peer):
    return statistics.median(entry["peak_kib"][peer]) / 1024


def ms(seconds):
    return f"{seconds * 1000:.0f} ms"


def by_kind(raw):
    return {k: {n: e for n, e in raw["shapes"].items() if e["kind"] == k} for k in generate.KINDS}


def tables(raw, plots):
    """The generated part of RESULTS.md: what was run and how, every table and the plots."""
    kinds = by_kind(raw)
    # The report is written again by the interpreter that ran.
    again = shlex.join([shlex.split(raw["command"])[0], "bench/run.py", "--report", plots["json_path"]])
    out = []
    if raw.get("smoke", False):
        out += ["Smoke run on tiny inputs: it shows the benchmark works, and its figures mean nothing.", ""]
    out += [
        f"Run on {raw['date']} with `{raw['command']}`; every figure of the run is in "
        f"[{plots['json']}]({plots['json']}), from which `{again}`, run at the top of the source tree, writes these "
        "tables and the plots again (it needs matplotlib: on Debian, python3-matplotlib).",
        "",
        f"Machine: {raw['machine']}.",
        "",
        f"Each shape ran {raw['rounds']} rounds; in each round every compared command runs once, back to back "
        "(hyperfine, output to /dev/null). CPU time is user plus system time. A ratio is the median of the "
        "per-round ratios of CPU time, with the lowest and highest in brackets. Peak memory is the maximum "
        "resident set size (GNU time -v), median of 3 runs.",
        "",
        "## Compared commands",
        "",
    ]
    out += [
        f"- **{name}** (`{raw['peers'][name]['command']}`): {raw['peers'][name]['what']}"
        for name in PEERS
        if name in raw["peers"]
    ]

    out += ["", "## Shapes a user meets", ""]
    out += [f"- ({name}) {e['what']}" for name, e in kinds["main"].items()]
    out += [
        "",
        "| shape | program | median wall time | median CPU time | CPU to reference | CPU to python | peak memory |",
        "| --- | --- | --- | --- | --- | --- | --- |",
    ]
    for name, e in kinds["main"].items():
        for peer in TIMED["main"]:
            out.append(
                f"| ({name}) | {peer} | {ms(median_of(e, peer, lambda r: r['wall']))} | {ms(median_of(e, peer))} "
                f"| {show_ratio(ratio(e, peer, 'reference'))} | {show_ratio(ratio(e, peer, 'python'))} "
                f"| {peak_mib(e, peer):.1f} MiB |"
            )

    out += [
        "",
        "## Scaling with the number of distinct values",
        "",
        "One test case of n distinct values spread over the 32-bit range. Times are median CPU times. The tree's "
        "share is the program's CPU time (or instructions) less the read floor's on the same input.",
        "",
        "| n | min-removals | read floor | reference | to reference | python | to python | tree ns per value "
        "| tree ns / log2 n | tree instructions per value | tree instructions / log2 n "
        "| peak memory (the reference's; python's) |",
        "| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |",
    ]
    for name, e in kinds["scaling"].items():
        n, log_n = e["values"], math.log2(max(e["values"], 2))
        tree_ns = (median_of(e, "min-removals") - median_of(e, "read floor")) / n * 1e9
        tree_instructions = (e["instructions"]["min-removals"] - e["instructions"]["read floor"]) / n
        peak = (
            f"{peak_mib(e, 'min-removals'):.1f} MiB ({peak_mib(e, 'reference'):.1f}; {peak_mib(e, 'python'):.1f})"
            if all(has_peak(e, peer) for peer in PEAK["scaling"])
            else "not measured"
        )
        out.append(
            f"| {n:,} | {ms(median_of(e, 'min-removals'))} | {ms(median_of(e, 'read floor'))} "
            f"| {ms(median_of(e, 'reference'))} | {show_ratio(ratio(e, 'min-removals', 'reference'))} "
            f"| {ms(median_of(e, 'python'))} | {show_ratio(ratio(e, 'min-removals', 'python'))} "
            f"| {tree_ns:.0f} | {tree_ns / log_n:.1f} | {tree_instructions:.0f} | {tree_instructions / log_n:.1f} "
            f"| {peak} |"
        )
    out += ["", f"![Median CPU time against the number of distinct values, log-log]({plots['cpu']})"]

    out += [
        "",
        "## Peak memory",
        "",
        "The bundled example, where a program takes little more than it needs to start, and one long test case of "
        "many values from 5 distinct values, where peak memory is the value buffer's: the reference holds exactly n "
        "values in one vector sized by the value count. The plot adds the scaling shapes, where peak memory is the "
        "tree's.",
        "",
        "| shape | values | min-removals | reference | to reference |",
        "| --- | --- | --- | --- | --- |",
    ]
    for name, e in kinds["memory"].items():
        ours, theirs = peak_mib(e, "min-removals"), peak_mib(e, "reference")
        out.append(f"| ({name}) | {e['values']:,} | {ours:.1f} MiB | {theirs:.1f} MiB | {ours / theirs:.3f} |")
    out += ["", f"![Peak memory against the number of values, log-log]({plots['memory']})"]

    out += [
        "",
        "## Address space",
        "",
        "The smallest limit on address space (RLIMIT_AS, which `ulimit -v` sets) under which each program finishes "
        "with exit status 0 and the right answers, in whole MiB: a limit doubled from "
        f"{FIRST_LIMIT_MIB} MiB until the program finishes bounds it, and bisection finds it.",
        "",
    ]
    limited = {name: e for name, e in raw["shapes"].items() if "address_mib" in e}
    if not limited:
        out.append("Not measured in this run.")
    else:
        out += ["| shape | values | min-removals | reference | to reference |", "| --- | --- | --- | --- | --- |"]
        for name, e in limited.items():
            ours, theirs = e["address_mib"]["min-removals"], e["address_mib"]["reference"]
            out.append(f"| ({name}) | {e['values']:,} | {ours} MiB | {theirs} MiB | {ours / theirs:.2f} |")
    return "\n".join(out)


def write_results(path, generated, title):
    """Puts the generated text between the markers of `path`, keeping all else; a new file gets just a title."""
    if os.path.exists(path):
        with open(path) as f:
            text = f.read()
    else:
        text = f"# {title}\n\n{BEGIN}\n{END}\n"
    begin, end = text.find(BEGIN), text.find(END)
    if begin < 0 or end < begin or text.count(BEGIN) != 1 or text.count(END) != 1:
        sys.exit(f"bench: {path} must hold each of these lines once, in this order:\n{BEGIN}\n{END}")
    with open(path, "w") as f:
        f.write(text[: begin + len(BEGIN)] + "\n\n" + generated + "\n\n" + text[end:])


def log_axes(ax, xlabel, ylabel):
    """Log-log axes with ticks at 1, 2 and 5 times a power of ten (at powers of ten alone over a wide range),
    read as plain numbers: on x counts, with k and M."""
    from matplotlib.ticker import FuncFormatter, LogLocator, NullFormatter

    ax.set_xscale("log")
    ax.set_yscale("log")
    for axis, label, limits, as_text in (
        (ax.xaxis, xlabel, ax.get_xlim(), count_label),
        (ax.yaxis, ylabel, ax.get_ylim(), lambda v: f"{v:g}"),
    ):
        wide = limits[1] / limits[0] > 1000
        axis.set_major_locator(LogLocator(base=10, subs=(1,) if wide else (1, 2, 5)))
        axis.set_major_formatter(FuncFormatter(lambda v, _, as_text=as_text: as_text(v)))
        axis.set_minor_formatter(NullFormatter())
        axis.set_label_text(label)
    ax.grid(True, which="major", linewidth=0.5, alpha=0.5)
    ax.grid(True, which="minor", linewidth=0.3, alpha=0.2)


def save(fig, ax, xlabel, ylabel, title, path):
    """Log-log axes, a title and a legend; writes the plot as SVG without a date, so that the same figures give the
    same file."""
    import matplotlib.pyplot as plt

    log_axes(ax, xlabel, ylabel)
    ax.set_title(title, fontsize=10)
    ax.legend()
    fig.tight_layout()
    fig.savefig(path, format="svg", metadata={"Date": None})
    plt.close(fig)


def count_label(v):
    for size, suffix in ((1e6, "M"), (1e3, "k")):
        if v >= size:
            return f"{v / size:g}{suffix}"
    return f"{v:g}"


def draw(raw, cpu_path, memory_path):
    """The two plots, as SVG files that come out the same byte for byte from the same figures."""
    plt = pyplot()
    # Text stays text (the reader's fonts draw it), and the ids come from a fixed salt, not a random one.
    plt.rcParams["svg.fonttype"] = "none"
    plt.rcParams["font.sans-serif"] = ["DejaVu Sans"]  # what the layout is measured with; else the reader's sans-serif
    plt.rcParams["svg.hashsalt"] = "min-removals bench"
    kinds = by_kind(raw)
    colours = {"min-removals": "C0", "reference": "C1", "read floor": "C2", "python": "C3"}
    suffix = " (smoke run: figures mean nothing)" if raw.get("smoke", False) else ""

    fig, ax = plt.subplots(figsize=(7, 4.5))
    scaling = sorted(kinds["scaling"].values(), key=lambda e: e["values"])
    for peer in TIMED["scaling"]:
        ax.plot(
            [e["values"] for e in scaling],
            [median_of(e, peer) for e in scaling],
            marker="o",
            color=colours[peer],
            label=peer,
        )
    save(
        fig,
        ax,
        "distinct values in one test case",
        "CPU time, median of the rounds (user + system), s",
        f"CPU time against the number of distinct values{suffix}",
        cpu_path,
    )

    fig, ax = plt.subplots(figsize=(7, 4.5))
    # (kind, which of its shapes, line style, marker, what they are): the bundled example stands alone, unjoined.
    families = [
        ("scaling", lambda name: True, "-", "o", "all values distinct"),
        ("memory", lambda name: name != "example", "--", "s", "few distinct values"),
        ("memory", lambda name: name == "example", "none", "D", "the bundled example"),
    ]
    for kind, which, style, marker, what in families:
        for peer in PEAK[kind]:
            shown_shapes = sorted(
                (e for name, e in kinds[kind].items() if which(name) and has_peak(e, peer)), key=lambda e: e["values"]
            )
            if shown_shapes:
                ax.plot(
                    [e["values"] for e in shown_shapes],
                    [peak_mib(e, peer) for e in shown_shapes],
                    linestyle=style,
                    marker=marker,
                    color=colours[peer],
                    label=f"{peer}, {what}",
                )
    save(
        fig,
        ax,
        "values in the input (every token but the counts)",
        "peak memory (maximum resident set size), MiB",
        f"Peak memory against the number of values{suffix}",
        memory_path,
    )


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--smoke", action="store_true", help="tiny inputs and two rounds: checks the benchmark runs")
    parser.add_argument("--rounds", type=int, help="rounds per shape (default 9, or 2 with --smoke)")
    parser.add_argument(
        "--report", metavar="JSON", help="write the tables and plots from these raw figures; run nothing"
    )
    args = parser.parse_args()
    pyplot()  # before a run of many minutes, not after it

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
        if args.smoke and (difference := unlike_published(raw)):
            sys.exit(difference)

    # Everything lands next to the raw figures; a smoke run's files say so in their names.
    where = os.path.dirname(os.path.abspath(raw_path))
    tag = "-smoke" if raw.get("smoke", False) else ""
    names = {
        "json": os.path.basename(raw_path),
        "json_path": os.path.relpath(os.path.abspath(raw_path), ROOT),
        "cpu": f"cpu-time{tag}.svg",
        "memory": f"peak-memory{tag}.svg",
    }
    results_path = os.path.join(where, f"RESULTS{tag}.md")
    draw(raw, os.path.join(where, names["cpu"]), os.path.join(where, names["memory"]))
    write_results(results_path, tables(raw, names), "Benchmark results" + (" (smoke run)" if tag else ""))
    for name in (names["cpu"], names["memory"], os.path.basename(results_path)):
        print(f"bench: wrote {os.path.join(where, name)}")


if __name__ == "__main__":
    main()
