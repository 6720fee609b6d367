"""Fuzzes min-removals with AFL++, then replays what it kept through the tests' model of the program.

    python3 fuzz/campaign.py --seconds 90      # the short campaign CI runs
    python3 fuzz/campaign.py --seconds 3600    # a long one
    python3 fuzz/campaign.py --replay PROGRAM INPUT...   # the replay alone, with another program

The program is built by afl-clang-fast++ with AddressSanitizer and UndefinedBehaviorSanitizer (the
`fuzz` preset); its main must carry all three instrumentations. The seeds are the bundled example and
the tables' inputs up to MAX_SEED bytes; the dictionary is fuzz/min-removals.dict. A crash is any
signal or sanitizer report, a hang any run past --timeout.

Every input kept (queue, crashes, hangs) runs through the program again, started by the tests' harness
within its bound, and is compared with the model: answers, diagnostic and exit status. The campaign
fails on any crash, hang or difference, on any input it cannot judge, and unless AFL++'s own records
show it fuzzed for the time asked, from every seed, with every dictionary entry, and that every input
it kept was judged. Needs AFL++ (Debian: afl++) and clang."""

import argparse
import hashlib
import os
import re
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build", "fuzz")
PROGRAM = os.path.join(BUILD, "min-removals")
sys.path.insert(0, os.path.join(ROOT, "tests"))
# The replay starts the program as every suite does, through the tests' harness, which is told here what
# it runs: the fuzz build, sanitized (so that it gets the sanitized bounds, and no debugging malloc of
# glibc's loaded beside AddressSanitizer's).
os.environ.update(MIN_REMOVALS=PROGRAM, MIN_REMOVALS_SANITIZED="1")
os.environ.pop("MIN_REMOVALS_EMULATOR", None)
os.environ.pop("MIN_REMOVALS_REFERENCE", None)
import cases  # noqa: E402
import harness  # noqa: E402
from builds import uninstrumented  # noqa: E402
from model import expected_output  # noqa: E402


def build():
    for tool in ("afl-fuzz", "afl-clang-fast++"):
        if shutil.which(tool) is None:
            sys.exit(f"fuzz: {tool} not found; on Debian: apt-get install afl++ clang")
    subprocess.run(["cmake", "--preset", "fuzz"], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", "--preset", "fuzz"], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
    # What the sanitizers do not see, the campaign cannot find, and AFL++ steers by the coverage its
    # compiler put in: main's code must have all three.
    missing = uninstrumented(PROGRAM, ["asan", "ubsan", "afl"])
    if missing:
        sys.exit(f"fuzz: main in {PROGRAM} has no {', '.join(missing)} instrumentation")


def table_inputs():
    """Every input of the tests' tables, as bytes."""
    yield from (stdin.encode("latin-1") for _, stdin, _ in cases.ANSWERS)
    yield from (stdin.encode("latin-1") for _, stdin, _, _ in cases.MALFORMED)


# The largest seed: the tables' inputs of many test cases, values or lines, there to
# reach counts past 16 bits, would only slow every mutation down.
MAX_SEED = 8192


def write_seeds(directory):
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(ROOT, "examples", "sample.txt"), "rb") as f:
        seeds = [f.read(), *table_inputs()]
    for seed in seeds:
        if 0 < len(seed) <= MAX_SEED:  # AFL++ refuses empty seeds
            with open(os.path.join(directory, hashlib.sha1(seed).hexdigest()[:16]), "wb") as f:
                f.write(seed)


DICTIONARY = os.path.join(ROOT, "fuzz", "min-removals.dict")


def fuzz(seconds, timeout_ms, seeds, findings, log):
    """Runs afl-fuzz, its own output into `log`; returns its fuzzer_stats."""
    env = dict(
        os.environ,
        AFL_NO_UI="1",
        AFL_NO_AFFINITY="1",
        AFL_SKIP_CPUFREQ="1",
        AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES="1",
        AFL_SUPPRESS_BANNER="1",
    )
    subprocess.run(
        [
            "afl-fuzz",
            "-i",
            seeds,
            "-o",
            findings,
            "-x",
            DICTIONARY,
            "-V",
            str(seconds),
            "-t",
            str(timeout_ms),
            "-m",
            "none",
            "--",
            PROGRAM,
        ],
        env=env,
        check=True,
        stdout=log,
    )
    with open(os.path.join(findings, "default", "fuzzer_stats")) as f:
        return {
            key.strip(): value.strip()
            for key, value in (line.split(":", 1) for line in f.read().splitlines() if ":" in line)
        }


def kept(findings, folder):
    path = os.path.join(findings, "default", folder)
    return [os.path.join(path, name) for name in sorted(os.listdir(path)) if name.startswith("id:")]


def replay(paths, program=None):
    """Runs each input through the program, as the harness runs it, and the model. Returns how many inputs were
    judged, those whose result differs from the model's, with what the program did, and those that could not be
    judged (the program outlasting the harness's bound, the model failing on the input), with why: a fault of the
    oracle is named with its input, not lost in a traceback. `program` replays with another executable."""
    judged, differences, unjudged = 0, [], []
    for path in paths:
        with open(path, "rb") as f:
            data = f.read()
        try:
            done = harness.run(data, program=program)
            want = expected_output(data)
        except Exception as error:  # noqa: BLE001 - whatever it was, it is reported with the input that caused it
            unjudged.append((path, f"{type(error).__name__}: {error}"))
            continue
        judged += 1
        if (done.stdout.encode("latin-1"), done.stderr.encode("latin-1"), done.status) != want:
            differences.append((path, done))
    return judged, differences, unjudged


def cut_short(stats, seconds) -> str | None:
    """What is wrong with how long AFL++ fuzzed, by its own figures (fuzzer_stats), or None: it stops at once,
    having fuzzed nothing, on some faults of its own setup."""
    if int(stats["run_time"]) < seconds:
        return f"fuzz: AFL++ fuzzed for {stats['run_time']} s (fuzzer_stats), not the {seconds} s asked"
    return None


def unseeded(seeds, queue) -> str | None:
    """What is wrong with where AFL++ started, or None. It must have started from the example and every input of
    both tables up to MAX_SEED bytes: those are the seeds written (read here from the tables themselves, not
    through write_seeds, so that a fault there shows), and AFL++ names each input it started from
    "orig:<its seed's name>" in its queue (whose contents it may trim)."""
    written = {}
    for name in os.listdir(seeds):
        with open(os.path.join(seeds, name), "rb") as f:
            written[f.read()] = name
    with open(os.path.join(ROOT, "examples", "sample.txt"), "rb") as f:
        wanted = {f.read()} | {row[1].encode("latin-1") for row in cases.ANSWERS + cases.MALFORMED}
    unwritten = sorted(seed for seed in wanted if 0 < len(seed) <= MAX_SEED and seed not in written)
    started_from = {os.path.basename(path).split(",orig:", 1)[1] for path in queue if ",orig:" in path}
    if unwritten or started_from != set(written.values()):
        return (
            f"fuzz: AFL++ started from {len(started_from)} of the {len(written)} seeds written, and "
            f"{len(unwritten)} of the example's and the tables' inputs were not among them"
            + (f", such as {unwritten[0][:100]!r}" if unwritten else "")
        )
    return None


def failed(crashes, hangs, differences, unjudged, judged, found) -> bool:
    """Whether the campaign failed: anything found wrong, or not every input it kept judged."""
    return bool(crashes or hangs or differences or unjudged) or judged != found or found == 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--seconds", type=int, default=90, help="length of the campaign (default 90)")
    parser.add_argument("--timeout", type=int, default=1000, help="milliseconds after which a run is a hang")
    parser.add_argument(
        "--replay",
        nargs="+",
        metavar=("PROGRAM", "INPUT"),
        help="only replay these inputs through PROGRAM and the model, as the campaign does what it kept",
    )
    args = parser.parse_args()
    if args.replay:
        program, *inputs = args.replay
        judged, differences, unjudged = replay(inputs, program)
        for path, done in differences:
            print(f"fuzz: differs from the model: {path}\n  {done!r}")
        for path, why in unjudged:
            print(f"fuzz: not judged: {path}\n  {why}")
        print(f"fuzz: {len(differences)} differences from the model in {judged} inputs judged of {len(inputs)}")
        return 1 if differences or unjudged or judged != len(inputs) else 0

    build()
    seeds, findings = os.path.join(BUILD, "seeds"), os.path.join(BUILD, "findings")
    shutil.rmtree(seeds, ignore_errors=True)
    shutil.rmtree(findings, ignore_errors=True)
    write_seeds(seeds)
    print(f"fuzz: {len(os.listdir(seeds))} seeds; fuzzing for {args.seconds} s", flush=True)
    os.makedirs(findings)
    log_path = os.path.join(findings, "afl-fuzz.log")
    with open(log_path, "w") as log:
        stats = fuzz(args.seconds, args.timeout, seeds, findings, log)

    short = cut_short(stats, args.seconds)
    if short:
        print(short)
        return 1
    queue, crashes, hangs = (kept(findings, d) for d in ("queue", "crashes", "hangs"))
    missed = unseeded(seeds, queue)
    if missed:
        print(missed)
        return 1
    # And it had every entry of the dictionary (its log: "Loaded a total of N extras").
    with open(DICTIONARY) as f:
        entries = sum(1 for line in f if line.strip() and not line.lstrip().startswith("#"))
    with open(log_path, errors="replace") as f:
        loaded = re.findall(r"Loaded a total of (\d+) extras", f.read())
    if loaded != [str(entries)]:
        print(f"fuzz: AFL++ loaded {loaded or 'no'} dictionary entries ({log_path}), not the {entries} of {DICTIONARY}")
        return 1
    lines, bad = verdict(findings, stats)
    print("\n".join(lines))
    return int(bad)


def verdict(findings, stats, program=None) -> tuple[list[str], bool]:
    """What AFL++ kept under `findings` (its queue, crashes and hangs) and its figures (fuzzer_stats) come to: the
    lines that say so, and whether the campaign failed. `program` replays with another executable."""
    queue, crashes, hangs = (kept(findings, d) for d in ("queue", "crashes", "hangs"))
    # Every input that AFL++ says it kept is judged, or the campaign has not looked at what it found.
    found = sum(int(stats[key]) for key in ("corpus_count", "saved_crashes", "saved_hangs"))
    judged, differences, unjudged = replay(queue + crashes + hangs, program)
    lines = [
        f"fuzz: {int(stats['execs_done']):,} executions in {stats['run_time']} s, {stats['corpus_found']} paths "
        f"found ({stats['corpus_count']} in the queue with the seeds), {len(crashes)} crashes, {len(hangs)} hangs, "
        f"{len(differences)} differences from the model in {judged} inputs judged of {found} kept, "
        f"{len(unjudged)} not judged"
    ]
    lines += [f"fuzz: differs from the model: {path}\n  {done!r}" for path, done in differences[:10]]
    lines += [f"fuzz: not judged: {path}\n  {why}" for path, why in unjudged]
    if judged != found:
        lines.append(f"fuzz: AFL++ reports {found} inputs kept (fuzzer_stats), and {judged} were judged")
    bad = failed(crashes, hangs, differences, unjudged, judged, found)
    if bad:
        lines.append(f"fuzz: FAILED; the inputs are under {findings}")
    return lines, bad


if __name__ == "__main__":
    sys.exit(main())
