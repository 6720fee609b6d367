"""What a user reads, held by rule: every number, path, command and quoted message in it.

Each document is split into tokens: a number (digits, with a sign or dotted parts), a path (a word with a / or
\\ in it, or a file's name by its ending), a command (a line of a code block or after a prompt, or code quoted
inline, that starts with a program) and a quoted message (the program's messages, and what a document quotes).
The rule changes one token at a time, in memory: a number by one, a path's last part, a command's or a
message's last word dropped. Each such change must make the document's checks fail, unless it leaves an
example that is run still showing what it shows (the document is then still true). A token that nothing can
hold is listed, with why, in the document's NOT_HELD; an entry whose token is gone fails, so the list stays
what the documents hold.

A check is a function of the document's text that returns its problems, each a line. The checks run the
program (through the harness) for the examples, the recipes for GNU parallel in a folder of the batch files
that test_docs.ParallelRecipes makes, and read each figure from where it lives: the build's
files, the program's own behaviour, the presets, the install tree, dpkg. Each document's entry in
DOCUMENTS, at the end, names its checks."""

import atexit
import bisect
import functools
import hashlib
import json
import os
import re
import shlex
import shutil
import signal
import subprocess
import tempfile
from dataclasses import dataclass

from harness import EXE, run

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.environ.get("MIN_REMOVALS_BUILD", os.path.dirname(os.path.abspath(EXE)))
PROMPT = "$ "
# A command that runs min-removals: at its start, or after a pipe, a parenthesis, a ; or a &.
RUNS = re.compile(r"(?:^|[|;&(]\s*)(?:\S*/)?min-removals(?=\s|\)|$)")
RUNS_PARALLEL = re.compile(r"(?:^|&& )parallel ")


@dataclass(frozen=True)
class Token:
    kind: str  # number, path, command or message
    line: int  # counted from 1
    start: int  # offset in the document
    text: str

    def __str__(self):
        return f"{self.kind} {self.text!r}"


NUMBER = re.compile(r"(?:(?<=\\n)|(?<=\\en)|(?<![\w.\\/-]))(?:\\-|-)?\d+(?:,\d{3})*(?:\.\d+)*(?![\w/]|\\(?!e?n)|\.\d)")
PATH = re.compile(r"(?<![\w$@:./\\])(?:\.{0,2}/)?[\w.*{}%~-]+(?:[/\\][\w.*{}%~ -]*?)+(?=[\s'\"`),;:>|]|\.?$|\.\s|$)")

# A file's name without a folder, by the endings of the files a user meets here.
FILE = re.compile(r"(?<![\w./\\%~-])[\w+-]+\.(?:md|txt|log|answers|deb|exe|a|o)(?![\w/\\])")


def _strip_path(text: str) -> str:
    return text.rstrip(" ")


def is_path(text: str) -> bool:
    """A word with a separator names a path, but for printf's escapes (1\\n2) and options."""
    return (
        bool(re.search(r"[A-Za-z]", re.sub(r"\\e?n", "", text)))
        and not re.search(r"\\e?n", text)
        and not text.startswith("-")
    )


def mutants(token: Token) -> list[tuple[str, str]]:
    """(what the rule did, the token's new text) for each change the rule makes to a token."""
    text = token.text
    if token.kind == "number":
        digits = list(re.finditer(r"\d+", text))[-1]
        return [("a number by one", text[: digits.start()] + str(int(digits[0]) + 1) + text[digits.end() :])]
    if token.kind == "path":
        parts = re.split(r"([/\\])", text.rstrip("/\\"))
        last = parts[-1]
        stem, dot, extension = last.rpartition(".")
        changed = f"{stem}x.{extension}" if stem and dot else last + "x"
        return [("a path's last part changed", "".join(parts[:-1]) + changed + text[len(text.rstrip("/\\")) :])]
    if not re.search(r"\S\s+\S", text):
        return []
    return [(f"a {token.kind}'s last word dropped", re.sub(r"\s+\S+$", "", text))]


def apply(text: str, token: Token, becomes: str) -> str:
    return text[: token.start] + becomes + text[token.start + len(token.text) :]


def line_starts(text: str) -> list[int]:
    return [0] + [m.end() for m in re.finditer("\n", text)]


def line_of(starts: list[int], offset: int) -> int:
    return bisect.bisect_right(starts, offset)


# The programs whose lines, and code quoted inline, are commands; any other code quoted is a message.
PROGRAMS = {"sudo", "export", "cd", "cmake", "cpack", "ctest", "man", "apt-get", "apt", "printf", "parallel", "head"}


def spans(text: str, spans_of) -> list[Token]:
    """The tokens of a document, each found by `spans_of`, a function giving (kind, start, text) for
    the places it takes as code (commands) or quotes (messages); numbers and paths are found anywhere."""
    starts = line_starts(text)
    found = {}
    for m in NUMBER.finditer(text):
        found[("number", m.start())] = Token("number", line_of(starts, m.start()), m.start(), m[0])
    for m in PATH.finditer(text):
        path = _strip_path(m[0])
        if is_path(path):
            found[("path", m.start())] = Token("path", line_of(starts, m.start()), m.start(), path)
    for m in FILE.finditer(text):
        found[("path", m.start())] = Token("path", line_of(starts, m.start()), m.start(), m[0])
    for kind, start, piece in spans_of(text):
        found[(kind, start)] = Token(kind, line_of(starts, start), start, piece)
    return sorted(found.values(), key=lambda t: (t.start, t.kind))


def is_listed(text: str, token: Token, not_held: dict[tuple[str, str], str]) -> bool:
    line = text.splitlines()[token.line - 1]
    return any(matches(token, listed) and part in line for part, listed in not_held)


def matches(token: Token, listed: str) -> bool:
    """A NOT_HELD entry's token: its text, or every token of a kind ("command:*"), or every token ("*")."""
    return listed in (token.text, "*", f"{token.kind}:*")


def stale(text: str, tokens: list[Token], not_held: dict[tuple[str, str], str]) -> list[str]:
    """The entries of a NOT_HELD that name no token of the document: each is to be taken out."""
    lines = text.splitlines()
    return [
        f"{part!r}, {token!r}: no such token on such a line, take the entry out"
        for part, token in not_held
        if not any(matches(t, token) and part in lines[t.line - 1] for t in tokens)
    ]


def held(text: str, tokens: list[Token], problems, runs, not_held: dict[tuple[str, str], str]):
    """The rule over one document: returns (the lines of the mutants that no check rejects, the count
    of mutants rejected, the count still true, the count listed). `problems(text)` lists what is wrong
    with a text; `runs(text, offset)` says whether an offset lies in the command of an example that the
    checks run, so that a change there that the checks pass is still true (the example still shows what
    it runs); `not_held` maps (a part of its line, token text) to why."""
    unheld, rejected, true, listed = [], 0, 0, 0
    for token in tokens:
        if is_listed(text, token, not_held):
            listed += 1
            continue
        for what, becomes in mutants(token):
            mutant = apply(text, token, becomes)
            if problems(mutant):
                rejected += 1
            elif runs(text, token.start):
                true += 1
            else:
                unheld.append(f"line {token.line}: {token}: {what}, {becomes!r}: no check fails")
    return unheld, rejected, true, listed


# What the checks read: each figure from where it lives.


@functools.cache
def source(path: str) -> str:
    with open(os.path.join(TOP, path)) as f:
        return f.read()


def declared(path: str, pattern: str) -> str:
    found = re.findall(pattern, source(path))
    if len(found) != 1:
        raise AssertionError(f"{path}: not one match of /{pattern}/: {found}")
    return found[0]


@functools.cache
def presets() -> dict[str, set[str]]:
    data = json.loads(source("CMakePresets.json"))
    return {
        kind: {p["name"] for p in data.get(kind, []) if not p.get("hidden")}
        for kind in data
        if kind.endswith("Presets")
    }


@functools.cache
def cache_value(name: str) -> str:
    with open(os.path.join(BUILD, "CMakeCache.txt")) as f:
        found = re.search(rf"^{re.escape(name)}:[A-Z]+=(.*)$", f.read(), re.M)
    if not found:
        raise AssertionError(f"{name} is not in {BUILD}'s cache")
    return found[1]


@functools.cache
def installed() -> frozenset[str]:
    """Every folder and file the build installs, relative to the prefix, as `cmake --install` puts them."""
    with tempfile.TemporaryDirectory() as prefix:
        # The notices of the static program are a component of their own, in the tarball alone.
        for component in ([], ["--component", "docs"]):
            done = subprocess.run(
                ["cmake", "--install", BUILD, "--prefix", prefix, *component], capture_output=True, text=True
            )
            if done.returncode != 0:
                raise AssertionError(f"cmake --install {BUILD} failed:\n{done.stdout}{done.stderr}")
        paths = set()
        for folder, dirs, files in os.walk(prefix):
            paths.update(os.path.relpath(os.path.join(folder, n), prefix) for n in dirs + files)
        return frozenset(paths)


@functools.cache
def in_debian(package: str) -> bool:
    done = subprocess.run(["apt-cache", "show", "--no-all-versions", package], capture_output=True, text=True)
    return done.returncode == 0 and f"Package: {package}\n" in done.stdout


@functools.cache
def has_manual(section: str, name: str) -> bool:
    return subprocess.run(["man", "-w", section, name], capture_output=True).returncode == 0


@functools.cache
def shown_by(command: str) -> str:
    """What an example's command shows, standard output and error together, run by bash from the top
    folder with the program under test first on PATH."""
    env = dict(os.environ, PATH=os.path.dirname(os.path.abspath(EXE)) + os.pathsep + os.environ["PATH"])
    with open(os.devnull, "rb") as nothing:
        return run(nothing.fileno(), command=["bash", "-c", command], cwd=TOP, env=env, stderr=subprocess.STDOUT).stdout


@functools.cache
def answer(data: bytes, **popen) -> tuple[str, str, int]:
    done = run(data, **popen)
    return done.stdout, done.stderr, done.status


@functools.cache
def signed_bits() -> int:
    """The width of the numbers the program reads: the largest n whose 2^(n-1) - 1 it takes."""
    for bits in (8, 16, 32, 64):
        if answer(b"1 1 %d" % (2 ** (bits - 1)))[2] != 0:
            return bits
    raise AssertionError("the program reads numbers wider than 64 bits")


@functools.cache
def shown_length() -> int:
    """How many bytes of a long token a message shows: the longest shown whole."""
    for length in range(1, 1024):
        stderr = answer(b"1 1 " + b"x" * (length + 1))[1]
        if "..." in stderr[-6:]:
            return length
    raise AssertionError("the program shows a token of 1024 bytes whole")


def manual_section() -> str:
    (page,) = [p for p in installed() if re.fullmatch(r"share/man/man\w+/min-removals\.\w+(?:\.gz)?", p)]
    return re.match(r"share/man/man(\w+)/", page)[1]


def examples(lines: list[str]) -> list[tuple[str, list[str]]]:
    from transcripts import transcripts

    return [t for t in transcripts(lines, (PROMPT,), continued=True) if RUNS.search(t[0])]


def example_problems(found: list[tuple[str, list[str]]], where: str) -> list[str]:
    problems = []
    for command, lines in found:
        want = "".join(line + "\n" for line in lines)
        got = shown_by(command)
        if got != want:
            problems.append(f"{where}: the example {command!r} shows {want!r}, runs as {got!r}")
    return problems


def syntax_problems(script: str) -> list[str]:
    done = subprocess.run(["bash", "-n"], input=script, capture_output=True, text=True)
    return [] if done.returncode == 0 else [f"bash -n: {done.stderr.strip()}"]


PRESET_KIND = [
    (r"\bcmake --workflow --preset(?: (\S+))?", "workflowPresets"),
    (r"\bcmake --build --preset(?: (\S+))?", "buildPresets"),
    (r"\bcmake --preset(?: (\S+))?", "configurePresets"),
    (r"\bctest --preset(?: (\S+))?", "testPresets"),
    (r"\bcpack --preset(?: (\S+))?", "packagePresets"),
]


def command_problems(command: str) -> list[str]:
    """What is wrong with a command as a user would type it: a preset that its tool has not, an option
    without its value, a Debian package that is not one, a build folder that no preset builds."""
    problems = []
    for pattern, kind in PRESET_KIND:
        for m in re.finditer(pattern, command):
            if m[1] is None or m[1].strip("&;") not in presets()[kind]:
                problems.append(f"{command!r}: {m[0]!r} names none of the {kind}")
    try:
        words = shlex.split(command)
    except ValueError as e:
        return problems + [f"{command!r}: {e}"]
    for i, word in enumerate(words):
        if word in ("--prefix", "--install", "-l", "-R", "-L") and (i + 1 == len(words) or words[i + 1] in "&&;|"):
            problems.append(f"{command!r}: {word} without its value")
    for m in re.finditer(r"\bapt-get install((?: [\w.+-]+)*)", command):
        names = m[1].split()
        if not names or not all(in_debian(n) for n in names):
            problems.append(f"{command!r}: installs no Debian package, or one that is not")
    for m in re.finditer(r"--install (\S+)", command):
        if m[1] != os.path.relpath(BUILD, TOP):
            problems.append(f"{command!r}: {m[1]} is not the build under test")
    return problems


def fact_problems(text: str, facts: list[tuple[str, object]], where: str) -> list[str]:
    """Each fact: a pattern whose groups a document must give at least once, each time as its source says
    (a value, or a function of the match giving the problem, or None)."""
    problems = []
    for pattern, want in facts:
        # A sentence may break its line anywhere a space is.
        found = list(re.finditer(pattern.replace(" ", r"\s+"), text, re.M))
        if not found:
            problems.append(f"{where}: nothing says /{pattern}/")
        for m in found:
            if callable(want):
                said = want(m)
                if said:
                    problems.append(f"{where}: {m[0]!r}: {said}")
            elif (m.groups() if len(m.groups()) > 1 else m[1]) != want:
                problems.append(f"{where}: {m[0]!r} where its source gives {want!r}")
    return problems


def least(family: str) -> str:
    return declared("tests/test_build.py", rf'"{family}": (\d+)')


def deb_name() -> str:
    arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True).stdout.strip()
    return f"{cache_value('CMAKE_PROJECT_NAME')}_{cache_value('CMAKE_PROJECT_VERSION')}_{arch}.deb"


@functools.cache
def broken_pipe() -> tuple[str, int]:
    """The reason and status of a write to a pipe whose reader went away, with SIGPIPE ignored."""
    reader, writer = os.pipe()
    os.close(reader)
    try:
        _, stderr, status = answer(
            b"1 1 5", stdout=writer, preexec_fn=lambda: signal.signal(signal.SIGPIPE, signal.SIG_IGN)
        )
    finally:
        os.close(writer)
    return stderr.removeprefix("min-removals: write error: ").rstrip("\n"), status


def reads_as_two(m) -> str | None:
    glued, first, second = m[1], m[2], m[3]
    if glued != f"{first}-{second}":
        return f"{glued} is not {first} then -{second}"
    if answer(f"1 2 {glued}".encode()) != ("1\n", "", 0):
        return f"the program does not read {glued} as two distinct values"
    return None


@functools.cache
def status_of(cause: str) -> int:
    from test_docs import STATUS_CAUSES

    for named, prepare, _, _ in STATUS_CAUSES:
        if named == cause:
            stdin, popen = prepare()
            try:
                return run(stdin, **popen).status
            finally:
                for fd in [stdin, popen.get("stdout")]:
                    if isinstance(fd, int):
                        os.close(fd)
    raise KeyError(cause)


def status_problems(said: str, where: str) -> list[str]:
    """Each cause of an exit status that the tests know gives, by a run, the status the text gives it."""
    from test_docs import STATUS_CAUSES, exit_statuses

    try:
        statuses = exit_statuses(said)
    except AssertionError as e:
        return [f"{where}: {e}"]
    problems = []
    for cause, _, _, _ in STATUS_CAUSES:
        named = [status for status, words in statuses.items() if cause in words.lower()]
        if named != [status_of(cause)]:
            problems.append(f"{where}: {cause!r} given status {named}, the program gives {status_of(cause)}")
    if any(not any(c in w.lower() for c, _, _, _ in STATUS_CAUSES) for w in statuses.values()):
        problems.append(f"{where}: a status given for no cause run: {statuses}")
    return problems


def path_problems(path: str, roots: list[str], where: str) -> list[str]:
    """A path named is a file or folder under one of `roots`, or of the install tree ("install")."""
    clean = path.rstrip("/")
    if clean.startswith("./"):
        clean = clean[2:]
    for root in roots:
        if root == "install":
            if clean in installed():
                return []
        elif os.path.exists(os.path.join(root, clean)):
            return []
    return [f"{where}: {path} is not a file or folder the document's reader finds"]


# README.md


def readme_spans(text: str):
    for block in re.finditer(r"^```(sh|console)\n(.*?)^```$", text, re.S | re.M):
        offset = block.start(2)
        for line in block[2].splitlines(True):
            body = line.rstrip("\n")
            if block[1] == "sh" and body:
                yield "command", offset, body
            elif body.startswith(PROMPT):
                yield "command", offset + len(PROMPT), body[len(PROMPT) :]
            elif body.startswith("min-removals: "):
                yield "message", offset, body
            offset += len(line)
    outside = re.sub(r"^```.*?^```$", lambda m: " " * len(m[0]), text, flags=re.S | re.M)
    for m in re.finditer(r"`([^`\n]+)`", outside):
        words = m[1].split()
        if len(words) > 1:
            yield ("command" if words[0] in PROGRAMS else "message"), m.start(1), m[1]
    for m in re.finditer(r'"([^"\n]+)"', outside):
        yield "message", m.start(1), m[1]
    for m in re.finditer(r"\]\(([^)\s]+)\)", outside):
        yield "path", m.start(1), m[1]


def readme_examples(text: str) -> list[tuple[str, list[str]]]:
    from transcripts import transcripts

    blocks = re.findall(r"^```console\n(.*?)^```$", text, re.S | re.M)
    return [t for block in blocks for t in transcripts(block.splitlines(), (PROMPT,), continued=True)]


def readme_runs(text: str, offset: int) -> bool:
    """Whether an offset lies in the command of an example of a console block."""
    return any(
        kind == "command" and start <= offset < start + len(piece) and text[start - len(PROMPT) : start] == PROMPT
        for kind, start, piece in readme_spans(text)
    )


@functools.cache
def recipe_folder_made() -> str:
    """A folder holding batches/, the batch files test_docs.ParallelRecipes makes, for the recipes to run in."""
    from test_docs import batch_files

    work = tempfile.mkdtemp(prefix="min-removals-recipe-")
    atexit.register(shutil.rmtree, work, True)
    os.mkdir(os.path.join(work, "batches"))
    for name, data in batch_files().items():
        with open(os.path.join(work, "batches", name), "wb") as f:
            f.write(data)
    return work


@functools.cache
def recipe_run(command: str) -> tuple[list[str], int]:
    """What a recipe shows, as a terminal shows parallel's tabs, and its status, run by bash in a fresh copy
    of the folder of batch files, with the program under test first on PATH."""
    from test_docs import as_a_terminal_shows

    env = dict(os.environ, PATH=os.path.dirname(os.path.abspath(EXE)) + os.pathsep + os.environ["PATH"])
    with tempfile.TemporaryDirectory() as work:
        shutil.copytree(os.path.join(recipe_folder_made(), "batches"), os.path.join(work, "batches"))
        with open(os.devnull, "rb") as nothing:
            done = run(nothing.fileno(), command=["bash", "-c", command], cwd=work, env=env, stderr=subprocess.STDOUT)
    return as_a_terminal_shows(done.stdout), done.status


def batch_facts() -> tuple[list[str], list[str], int]:
    """The batch files' names in order, the names of those whose run alone fails, and the count of those."""
    from test_docs import batch_files

    names = list(batch_files())
    failing = [n for n in names if answer(batch_files()[n])[2] != 0]
    return names, failing, len(failing)


def bench_row(m) -> str | None:
    """The figures of one size of the benchmark's scaling table: the program's CPU time, python's and
    the ratio of the two, as bench/RESULTS.md gives them."""
    for row in re.findall(r"^\| ([\d,]+) \|(.*)\|$", source("bench/RESULTS.md"), re.M):
        cells = [c.strip() for c in row[1].split("|")]
        if row[0] == m[1]:
            want = (cells[0].removesuffix(" ms"), cells[5].split()[0], cells[4].removesuffix(" ms"))
            return None if (m[2], m[3], m[4]) == want else f"bench/RESULTS.md gives {want}"
    return f"bench/RESULTS.md has no row for {m[1]} distinct values"


def lists_suites(m) -> str | None:
    return suites_listed(m[1])


@functools.cache
def suites_listed(command: str) -> str | None:
    """A ctest command that lists the suites: it runs none, and names as many as the build has."""
    words = shlex.split(command)
    if not {"-N", "--show-only"} & set(words):
        return "it runs the suites rather than list them"
    shown = subprocess.run(words, cwd=TOP, capture_output=True, text=True)
    every = subprocess.run(["ctest", "--test-dir", BUILD, "--show-only=json-v1"], capture_output=True, text=True)
    count = len(json.loads(every.stdout)["tests"]) if every.returncode == 0 else None
    if shown.returncode != 0 or f"Total Tests: {count}\n" not in shown.stdout:
        return f"it does not list the {count} suites: {shown.stdout[-200:]!r}{shown.stderr[-200:]!r}"
    return None


NUMBER_WORDS = "zero one two three four five six seven eight nine ten eleven twelve".split()


def readme_problems(text: str) -> list[str]:
    where = "README.md"
    found = readme_examples(text)
    recipes = [t for t in found if RUNS_PARALLEL.search(t[0])]
    found = [t for t in found if t not in recipes]
    problems = example_problems(found, where)
    problems += [f"{where}: the example {c!r} does not run min-removals" for c, _ in found if not RUNS.search(c)]
    # The recipes run in a folder of the batch files that test_docs.ParallelRecipes makes and runs them on.
    for command, lines in recipes:
        shown, _ = recipe_run(command)
        if shown != lines:
            problems.append(f"{where}: the recipe {command!r} shows {lines!r}, runs on the batch files as {shown!r}")
        if not re.search(r" min-removals ", command):
            problems.append(f"{where}: the recipe {command!r} runs no min-removals")
    names, failing, failed = batch_facts()
    recipe = recipes[0][0] if recipes else ""
    glob = re.search(r" ::: (\S+)", recipe)
    written = re.search(r" > (\S+)$", recipe)
    found = re.search(r"^## Exit status and messages\n\n(.*?)\n\n", text, re.S | re.M)
    problems += status_problems(" ".join(found[1].split()) if found else "", where)
    build = os.path.relpath(os.path.dirname(os.path.abspath(EXE)), TOP)
    reason, status = broken_pipe()
    problems += fact_problems(
        text,
        [
            (r"\((\d+) for a test case without values\)", answer(b"1 0")[0].strip()),
            (r"min-removals\((\d+)\)", manual_section()),
            (r"CMake (\S+) or later", declared("CMakeLists.txt", r"cmake_minimum_required\(VERSION (\S+)\)")),
            (r"GCC (\d+) or", least("GNU")),
            (r"Clang (\d+) or later", least("Clang")),
            (r"with g\+\+ (\d+)", least("GNU")),
            (r"and clang\+\+ (\d+)", least("Clang")),
            (r"Python (\S+) or later", declared("tests/CMakeLists.txt", r"find_package\(Python3 (\S+) ")),
            (r'the test step fails with "([^"]*)"', declared(".ci/run", r"grep -qF '([^']*)' ctest.log")),
            (r"\./build/\w+/(min-removals\S*\.deb)", deb_name()),
            (r"\./(build/\w+)/min-removals\S*\.deb", os.path.relpath(BUILD, TOP)),
            (r"in the (\d+)-bit signed range", str(signed_bits())),
            (r"`(\S+)` is the two numbers (\d+) and −(\d+)", reads_as_two),
            (r"the shell gives status (\d+)", str(128 + signal.SIGPIPE)),
            (r"it is\s+a write error: `([^`]+)`, status (\d+)", (reason, str(status))),
            (r'export PATH="\$PWD/([^:"]+):\$PATH"', build),
            (r"CXX=clang\+\+-(\d+) ", least("Clang")),
            (
                r"at ([\d,]+) distinct values the program took (\d+) ms of CPU time, (\S+) times the (\d+) ms of",
                bench_row,
            ),
            (r"`(ctest [^`]+)`\s+lists every suite", lists_suites),
            (r"fetches glibc's source with `([^`]+)`", declared("cmake/Companion.cmake", r"COMMAND (apt-get \S+) ")),
            (r"Here `([^`]+)` holds (\w+) files", (glob and os.path.dirname(glob[1]) + "/", NUMBER_WORDS[len(names)])),
            (
                r"and the last, (\S+), has an",
                failing[-1] if failing == names[-1:] else f"not the last alone: {failing}",
            ),
            (r"^(\S+) then holds each file's answers, (\S+)'s up to the fault", (written and written[1], *failing)),
            (r"the number of runs that failed, here (\d+)\.", str(recipe_run(recipe)[1] if recipe else None)),
        ],
        where,
    )
    if recipe and recipe_run(recipe)[1] != failed:
        problems.append(f"{where}: the recipe gives status {recipe_run(recipe)[1]}, with {failed} runs failed")
    for kind, _, piece in readme_spans(text):
        if kind == "command":
            problems += command_problems(piece)
    for block in re.findall(r"^```sh\n(.*?)^```$", text, re.S | re.M):
        problems += syntax_problems(block)
    for token in spans(text, readme_spans):
        if token.kind == "path" and token.text not in README_NOT_A_FILE and not token.text.endswith(".deb"):
            # The batch files are the ones the recipe runs on.
            roots = [TOP, "install", "/", recipe_folder_made(), os.path.join(recipe_folder_made(), "batches")]
            problems += path_problems(token.text, roots, where)
    return problems


# Paths that name no file of the project's on purpose: each is held by the check named.
README_NOT_A_FILE = {
    "batches/*.txt": "the user's own batch files: the recipe's run on the batch files test_docs.ParallelRecipes makes",
    "answers.txt": "the recipe's output, named by the user: the recipe's run, and the sentence held to its > file",
}

CIN = "names the C++ expression whose reading the program follows: the tables hold the reading, not its name"
README_NOT_HELD = {
    ("read as C++'s `std::cin >> int` reads", "std::cin >> int"): CIN,
    ("`head -1` does", "head -1"): "a reader that goes away early, for example; its SIGPIPE is test_io_errors'",
    ("`head -1` does", "-1"): "a reader that goes away early, for example; its SIGPIPE is test_io_errors'",
}


# The manual page, read in its source (where the rule changes it) and as its text.


def render(page: str, windows: bool = False) -> list[str]:
    """The page's text as cmake/ManualText.cmake renders it (the suite holds the two to each other)."""
    roff = (".nr windows 1\n" if windows else "") + page
    mandoc = subprocess.run(
        ["mandoc", "-T", "ascii", "-O", "width=1000"], input=roff.encode(), capture_output=True, check=True
    )
    col = subprocess.run(["col", "-bx"], input=mandoc.stdout, capture_output=True, check=True)
    return col.stdout.decode().splitlines()


def manual_spans(text: str):
    literal, offset = False, 0
    for line in text.splitlines(True):
        body = line.rstrip("\n")
        if body.startswith(".Bd -literal"):
            literal = True
        elif body == ".Ed":
            literal = False
        elif literal and body.startswith(PROMPT):
            yield "command", offset + len(PROMPT), body[len(PROMPT) :]
        elif literal and body.startswith("min-removals: "):
            yield "message", offset, body
        elif m := re.match(r'\.It Li "([^"]+)"', body):
            yield "message", offset + m.start(1), m[1]
        elif m := re.match(r"\.(?:Ql|Dq) (.+?)(?: [.,:;)]+)?$", body):
            if " " in m[1]:
                yield "message", offset + m.start(1), m[1]
        offset += len(line)


def manual_runs(text: str, offset: int) -> bool:
    """Whether an offset lies in the command of an example that the checks run (not the recipe for
    several machines, which test_docs runs on a stand-in)."""
    return any(
        k == "command" and s <= offset < s + len(p) and not (RUNS_PARALLEL.search(p) and "--sshlogin" in p)
        for k, s, p in manual_spans(text)
    )


def section_of(lines: list[str], heading: str) -> list[str]:
    if heading not in lines:
        return []
    first = lines.index(heading) + 1
    last = next((i for i in range(first, len(lines)) if lines[i][:1].strip()), len(lines))
    return lines[first:last]


def heading_problems(text: str, lines: list[str], shown: set[str]) -> list[str]:
    """Each message heading of DIAGNOSTICS is shown by an example that runs (a placeholder, marked Ar
    in the source, standing for any words)."""
    diagnostics = text.split("\n.Sh DIAGNOSTICS\n", 1)[-1].split("\n.Sh ", 1)[0]
    words = {w for line in diagnostics.splitlines() if line.startswith(".It ") for w in re.findall(r"\bAr (\S+)", line)}
    headings = [
        line.strip() for line in section_of(lines, "DIAGNOSTICS") if line.startswith(" " * 5 + "min-removals: ")
    ]
    problems = [] if headings else ["the manual: no message heading in DIAGNOSTICS"]
    for heading in headings:
        parts = re.split(r"\b(?:%s)\b" % "|".join(map(re.escape, words)), heading) if words else [heading]
        # A placeholder stands for the C runtime's words for an error.
        reason = "(?:%s)" % "|".join(map(re.escape, sorted(reasons(), key=len, reverse=True)))
        pattern = re.compile(reason.join(map(re.escape, parts)))
        if not any(pattern.fullmatch(line) for line in shown):
            problems.append(f"the manual: no example shows {heading!r}")
    return problems


@functools.cache
def parallel_status(failures: int) -> int:
    return subprocess.run(["parallel", "false", ":::", *map(str, range(failures))], capture_output=True).returncode


def parallel_problems(m) -> str | None:
    most, beyond = int(m[1]), int(m[2])
    got = (parallel_status(beyond), parallel_status(beyond + 1))
    return None if got == (beyond, most) else f"parallel gives {got[0]} for {beyond} failed, {got[1]} for one more"


def readme_txt_headings() -> set[str]:
    lines = source("doc/README-windows.txt").splitlines()
    return {lines[i] for i in range(len(lines) - 1) if lines[i] and re.fullmatch(r"-+", lines[i + 1])}


def notices_pointer(m) -> str | None:
    """The manual's pointers to the notices: the tarball's as the build installs them, the zip's in its layout."""
    folder = os.path.join(BUILD, "third-party")
    installs = re.findall(
        r'file\(INSTALL DESTINATION "\$\{CMAKE_INSTALL_PREFIX\}/([^"]+)" TYPE DIRECTORY .*FILES "([^"]+)"\)',
        source_of(BUILD, "cmake_install.cmake"),
    )
    tarball = [f"{where}/README" for where, made in installs if os.path.normpath(made) == folder]
    if [m[1]] != tarball or not os.path.isfile(os.path.join(folder, "README")):
        return f"the tarball's notices are {tarball}"
    return None if m[2] in zip_layout() else f"the zip holds no {m[2]}"


def manual_problems(text: str) -> list[str]:
    where = "the manual"
    try:
        lines = render(text)
    except subprocess.CalledProcessError as e:
        return [f"{where}: mandoc failed: {e.stderr.decode()}"]
    found = examples(lines)
    ran = [t for t in found if not RUNS_PARALLEL.search(t[0])]
    problems = example_problems(ran, where)
    # The recipes run in test_docs; here each must be whole: its input source, the batch files, at its end.
    from transcripts import transcripts

    problems += [
        f"{where}: the recipe {c!r} ends in no ::: and batch files"
        for c, _ in transcripts(lines, (PROMPT,), continued=True)
        if RUNS_PARALLEL.search(c) and not re.search(r" ::: \S+$", c)
    ]
    # The recipe for one machine runs on the batch files of test_docs.ParallelRecipes.
    recipes = [
        t
        for t in transcripts(lines, (PROMPT,), continued=True)
        if RUNS_PARALLEL.search(t[0]) and "--sshlogin" not in t[0]
    ]
    for command, want in recipes:
        shown, _ = recipe_run(command)
        if shown != want:
            problems.append(f"{where}: the recipe {command!r} shows {want!r}, runs on the batch files as {shown!r}")
    glob = re.search(r" ::: (\S+)$", recipes[0][0]) if recipes else None
    _, failing, _ = batch_facts()
    malformed = [os.path.join(os.path.dirname(glob[1]), n) for n in failing] if glob else None
    problems += fact_problems(text, [(r"^\.Pa (\S+)\nis here:$", malformed and malformed[-1])], where)
    problems += fact_problems(
        text, [(r"^\.Pa (\S+)\nin the tarball and\n\.Pa (\S+)\nin the zip\.$", notices_pointer)], where
    )
    starts = [(s, p) for k, s, p in manual_spans(text) if k == "command"]
    problems += [
        f"{where}: {p!r} runs neither min-removals nor parallel"
        for _, p in starts
        if not re.search(r"(?:^|[|;&(]\s*)(?:\S*/)?(?:min-removals|parallel)(?=\s|\)|$)", p)
    ]
    problems += status_problems("\n".join(section_of(lines, "EXIT STATUS")), where)
    problems += heading_problems(text, lines, {line for _, shown in ran for line in shown})
    bits = signed_bits()
    windows_text = "\n".join(render(text, windows=True))
    first = re.search(r"test case (\d+)", answer(b"1 1 x")[1])
    longest = re.findall(r"printf '1 1 %s\\en' (\w+)", text)
    sshlogin = re.search(r"--sshlogin :,(\d+)/", text)
    problems += fact_problems(
        text,
        [
            (r"and (\d+) for a test case without values", answer(b"1 0")[0].strip()),
            (r"one test case of the values (\S+), (\S+) and (\S+), and", first_values(text)),
            (r"^\.Ql (test [^\n]*?)(?: ,)?$", lambda m: place_problem(m[1], ran)),
            (r"^\.Ql (ulimit \S+)$", lambda m: None if any(m[1] in c for c, _ in ran) else "in no example"),
            (r"^\.Ql ([A-Z][\w/ ]+)$", lambda m: None if m[1] in reasons() else "not a reason the C runtime gives"),
            (r"a token longer than (\d+) bytes", str(shown_length())),
            (
                r"the last one here is (\d+) bytes long",
                lambda m: None
                if longest and int(m[1]) == len(longest[-1]) > shown_length()
                else f"the example's token is {longest and len(longest[-1])} bytes, the cut {shown_length()}",
            ),
            (r"(\d+)-bit signed range", str(bits)),
            (r"range \\-(\d+) to (\d+)", (str(2 ** (bits - 1)), str(2 ** (bits - 1) - 1))),
            (r"outgrow the (\d+) KiB of address space", (re.findall(r"ulimit -v (\d+)", text) or [None])[-1]),
            (r"counted from (\d+)", first and first[1]),
            (r"^\.Dt MIN-REMOVALS (\d+)$", manual_section()),
            (r"^\.Xr (\S+) (\d+)", lambda m: None if has_manual(m[2], m[1]) else f"no manual {m[1]}({m[2]})"),
            (r"^\.Ql (\d+)/$", sshlogin and sshlogin[1]),
            (r"runs (\d+) at a time", sshlogin and sshlogin[1]),
            (r"(\d+) when every batch was answered", str(parallel_status(0))),
            (r"(\d+) when more than (\d+) failed", parallel_problems),
            (r"^\.Pa (\S+)\nto\n\.Pa (\S+) ;", recipe_names(text)),
            (r"given\n\.Pa (\S+) ,\nparallel would make\n\.Pa (\S+)\n", recipe_folder(text)),
        ],
        where,
    )
    joblog = re.search(r"--joblog (\S+)", text)
    for token in spans(text, manual_spans):
        if token.kind == "path" and FILE.fullmatch(token.text):
            if token.text not in {os.path.basename(n) for n in zip_layout()} | {joblog and joblog[1]}:
                problems.append(f"{where}: line {token.line}: {token.text} is neither in the zip nor the recipe's log")
    problems += fact_problems(
        windows_text,
        [
            (
                r"in the unzipped folder it is (\S+)\.(?:\s|$)",
                f"{cache_value('CMAKE_INSTALL_BINDIR')}\\min-removals.exe",
            ),
            (r'loop under "([^"]+)"', lambda m: None if m[1] in readme_txt_headings() else "no such section"),
        ],
        where + " for Windows",
    )
    return problems


def first_values(text: str) -> tuple[str, ...] | None:
    """The values of the first example of INPUT FORMAT, as the page writes them (\\- for a minus)."""
    example = re.search(r"^\$ printf '1 (\d+) ([^\\']*)\\en' \| min-removals$", text, re.M)
    if not example:
        return None
    values = re.findall(r"[-+]?\d+", example[2])
    return tuple(v.replace("-", "\\-") for v in values[: int(example[1])])


@functools.cache
def reasons() -> frozenset[str]:
    """The C runtime's words for each error number."""
    return frozenset(os.strerror(n) for n in range(1, 200))


def place_problem(place: str, ran) -> str | None:
    """A place the manual names (K, I standing for numbers) is one that an example's message shows."""
    pattern = re.compile(
        r"min-removals: (?:line \d+: )?" + re.escape(place).replace("K", r"\d+").replace("I", r"\d+") + ": "
    )
    return None if any(pattern.match(line) for _, shown in ran for line in shown) else "in no example's message"


def recipe_names(text: str):
    """The manual's example of a batch file and its answers: a file the recipe's glob takes, and the
    name its {.}.answers gives it."""

    def check(m):
        recipe = re.search(r"^\$ parallel .*'>' (\{\.\}\S*) ::: (\S+)$", text, re.M)
        if not recipe:
            return "no recipe on one machine"
        import fnmatch

        batch, answers = m[1], m[2]
        want = recipe[1].replace("{.}", os.path.splitext(batch)[0])
        if not fnmatch.fnmatch(batch, recipe[2]) or answers != want:
            return f"the recipe ({recipe[0]}) takes {batch}: {fnmatch.fnmatch(batch, recipe[2])}, writes {want}"
        return None

    return check


def recipe_folder(text: str):
    """The manual's example of a folder parallel would make: the one of a file the recipe's glob takes."""

    def check(m):
        import fnmatch

        recipe = re.search(r"^\$ parallel .* ::: (\S+)$", text, re.M)
        if not recipe or not fnmatch.fnmatch(m[1], recipe[1]) or m[2] != os.path.dirname(m[1]) + "/":
            return f"not a file of the recipe's glob ({recipe and recipe[1]}) and its folder"
        return None

    return check


MANUAL_NOT_HELD = {
    (".Dd ", "14"): "the date of the page's last revision: a record, which nothing else knows",
    (".Dd ", "2026"): "the date of the page's last revision: a record, which nothing else knows",
    (".Ql std::cin >> int", "std::cin >> int"): CIN,
    # parallel's status for 101 failed runs is 101 whether the page says more than 100 or than 101.
    ("more than 100 failed", "100"): "still true by one more: 101 failed runs give 101, the number that failed",
    # The folder is held to the recipe's glob; which of its files the sentence names changes nothing.
    (".Pa batches/a.txt ,", "batches/a.txt"): "still true of any other name: any file the glob takes is in batches/",
}


# README.txt of the Windows zip. Its Command Prompt lines run under Wine in the Windows build's suites
# (test_zip); here they run in one session of a small model of Command Prompt, on the native program,
# which reads the same bytes the same way but for the line ends, so that the rule's changes cost
# milliseconds. PowerShell runs nowhere here.


def windows_spans(text: str):
    offset = 0
    for line in text.splitlines(True):
        body = line.rstrip("\n")
        for prompt in ("    > ", "    PS> "):
            if body.startswith(prompt):
                yield "command", offset + len(prompt), body[len(prompt) :]
        if body.startswith("    min-removals: "):
            yield "message", offset + 4, body[4:]
        for m in re.finditer(r'"([^"\n]+)"', body):
            if re.search(r"[\\/]", m[1]):
                yield "path", offset + m.start(1), m[1]
        offset += len(line)
    prose = re.sub(r"^    .*$", lambda m: " " * len(m[0]), text, flags=re.M)
    for m in re.finditer(r'"([^"]+)"', prose):
        yield "message", m.start(1), m[1]


def windows_runs(text: str, offset: int) -> bool:
    """Whether an offset lies in a Command Prompt line, or in a line typed to the program it runs."""
    if any(
        k == "command" and s <= offset < s + len(p) and text[s - 4 : s] != "PS> " for k, s, p in windows_spans(text)
    ):
        return True
    lines = text[:offset].split("\n")
    line = text.splitlines()[len(lines) - 1]
    if not line.startswith("    ") or re.fullmatch(r"    (?:\d+|min-removals: .*|> .*|PS> .*)", line):
        return False
    before = next((l for l in reversed(lines[:-1]) if not l.startswith("    ") or l.startswith("    > ")), "")
    return before.startswith("    > " + PROGRAM_WINDOWS) and not re.search(r"[<|]", before)


def zip_layout() -> set[str]:
    """The zip's files and folders under its top folder, as the build installs them there."""
    names = set(re.findall(r'^zip_document\("?([^"\s]+(?: [^"\s]+)*)"? ', source("cmake/WindowsDocs.cmake"), re.M))
    names |= {f"{cache_value('CMAKE_INSTALL_BINDIR')}/min-removals.exe", "third-party/README.txt"}
    return names | {os.path.dirname(n) for n in names if "/" in n}


PROGRAM_WINDOWS = r"bin\min-removals.exe"


def session(examples: list[tuple[str, list[str]]]) -> list[str]:
    """What a Command Prompt session in the unzipped folder shows for each example, run in order: type,
    echo, the program (its input from <, a pipe from echo, or the lines typed, which the example shows
    among its output), > to a file, and the loop of README.txt."""
    shown = []
    try:
        return _session(examples, shown)
    except (OSError, ValueError) as e:
        return shown + [f"the session stopped: {e}"]


def _session(examples, shown: list[str]) -> list[str]:
    with tempfile.TemporaryDirectory() as work:
        for name in zip_layout():
            if name.startswith("batch"):
                os.makedirs(os.path.join(work, os.path.dirname(name)), exist_ok=True)
                if name.endswith(".txt"):
                    shutil.copy(os.path.join(TOP, "examples", "windows", name), os.path.join(work, name))

        def local(path: str) -> str:
            return os.path.join(work, path.strip('"').replace("\\", "/"))

        def program(stdin: bytes, out: str | None) -> tuple[str, int]:
            stdout, stderr, status = answer(stdin)
            if out:
                with open(local(out), "w") as f:
                    f.write(stdout)
                return stderr, status
            return stdout + stderr, status

        status = 0
        for command, lines in examples:
            said = ""
            m = re.fullmatch(
                r'(?P<echo>echo (?P<text>[^|]*?) \| )?(?P<prog>\S+)(?P<args>(?: [^<>|]+?)?)(?: < (?P<input>"[^"]+"|\S+))?(?: > (?P<output>"[^"]+"|\S+))?',
                command,
            )
            loop = re.fullmatch(r'for %(\w) in \(([^)]+)\) do @(\S+) < "%\1" > "%~dpn\1(\.\w+)"', command)
            if command == "echo %ERRORLEVEL%":
                said = f"{status}\n"
            elif command.startswith("type "):
                with open(local(command[5:])) as f:
                    said = f.read()
            elif loop:
                if loop[3] != PROGRAM_WINDOWS:
                    return shown + [f"{loop[3]} is not the program"]
                for path in sorted(glob_files(local(loop[2]))):
                    with open(path, "rb") as f:
                        stdout, stderr, status = answer(f.read())
                    with open(os.path.splitext(path)[0] + loop[4], "w") as f:
                        f.write(stdout)
                    said += stderr
            elif m and m["prog"] == PROGRAM_WINDOWS:
                if m["echo"]:
                    stdin = (m["text"] + "\r\n").encode()
                elif m["input"]:
                    if m["input"] == "NUL":
                        stdin = b""
                    else:
                        with open(local(m["input"]), "rb") as f:
                            stdin = f.read()
                else:
                    # The lines typed: each the example shows that the program does not write.
                    typed = [line for line in lines if not re.fullmatch(r"\d+|min-removals: .*", line)]
                    stdin = b"".join(b"" if line == "^Z" else line.encode() + b"\r\n" for line in typed)
                    if "^Z" not in typed and typed:
                        stdin += b"1 1 0"  # never read: the batch ends first
                    said, status = program(stdin, m["output"])
                    said = "".join(line + "\n" for line in typed) + said if said or typed else said
                    shown.append(said)
                    continue
                said, status = program(stdin, m["output"])
            else:
                return shown + [f"{command!r}: not a command this session knows"]
            shown.append(said)
    return shown


def glob_files(pattern: str) -> list[str]:
    import glob

    return glob.glob(pattern)


def windows_problems(text: str) -> list[str]:
    from transcripts import transcripts

    where = "README-windows.txt"
    lines = text.splitlines()
    found = [t for t in transcripts(lines, ("> ", "PS> ")) if not t[0].startswith("PS> ")]
    problems = []
    shown = session(found)
    for (command, want), got in zip(found, shown):
        typed = [line for line in want if not re.fullmatch(r"\d+|min-removals: .*", line)]
        reading = not re.search(r"[<|]", command) and command.startswith(PROGRAM_WINDOWS)
        # Where the program reads what is typed, the window shows the typed lines among its output.
        expect = "".join(line + "\n" for line in (typed + [l for l in want if l not in typed] if reading else want))
        if got != expect:
            problems.append(f"{where}: {command!r} shows {expect!r}, runs as {got!r}")
    if len(shown) > len(found):
        problems += [f"{where}: {p}" for p in shown[len(found) :]]
    found_status = re.search(r"^Exit status and messages\n-+\n\n(.*?)\n\n", text, re.S | re.M)
    problems += status_problems(" ".join(found_status[1].split()) if found_status else "", where)
    layout = zip_layout()
    folder_list = re.search(r"^In this folder\n-+\n\n(.*?)\n\n", text, re.S | re.M)
    for m in re.finditer(r"^    (\S+)  ", folder_list[1] if folder_list else "", re.M):
        if m[1].replace("\\", "/").rstrip("/") not in layout:
            problems.append(f"{where}: the folder list names {m[1]}, which the zip has not")
    bom = answer(b"\xef\xbb\xbf1 1 5")[1]
    processor = declared("cmake/mingw-w64-x86_64.cmake", r"set\(CMAKE_SYSTEM_PROCESSOR (\S+)\)")
    batches = sorted(os.listdir(os.path.join(TOP, "examples", "windows", "batches")))
    problems += fact_problems(
        text,
        [
            (r"for (\d+)-bit Windows", {"x86_64": "64", "aarch64": "64", "i686": "32"}.get(processor)),
            (r"^one value occurs \((\d+) for a test case without values\)", answer(b"1 0")[0].strip()),
            (r"two more input files, (.+?) and (.+?), for", tuple(batches)),
            (r"the message says the test\s+count is (not [a-z ]+?)\)", re.search(r"test count: (.*?):", bom)[1]),
            (r"here (.+?) and Enter are typed: a batch", typed_of(found, 0)),
            (r"of one test case, the values (\d+) and (\d+):", typed_values(typed_of(found, 0))),
            (r"with status (\d+)\. Here", str(answer(b"2 1 5")[2])),
            (r"Here (.+?) is typed and answered", typed_of(found, 1)),
        ],
        where,
    )
    for token in spans(text, windows_spans):
        name = token.text.replace("\\", "/").removeprefix("./").rstrip("/")
        if token.kind == "path" and "\\" in token.text and not re.search(r"[*%<]|\.answers$", name):
            if name not in layout:
                problems.append(f"{where}: line {token.line}: {token.text} is not in the zip")
    # PowerShell runs nowhere here: what its lines name is what a Command Prompt line names.
    commands = [c for c, _ in found]
    for token in spans(text, windows_spans):
        powershell = lines[token.line - 1].startswith("    PS> ")
        if powershell and token.kind == "path" and "<" in token.text and token.text not in commands:
            problems.append(f"{where}: line {token.line}: {token.text!r} is no Command Prompt line")
        elif powershell and token.kind == "path" and "*" in token.text and not any(token.text in c for c in commands):
            problems.append(f"{where}: line {token.line}: {token.text} is in no Command Prompt line")
    written = set(re.findall(r"^    > .* > (\S+)$", text, re.M))
    for token in spans(text, windows_spans):
        if token.kind == "path" and FILE.fullmatch(token.text) and token.text.endswith(".txt"):
            if token.text not in layout | written and not token.text[0].isdigit():
                problems.append(f"{where}: line {token.line}: {token.text} is neither in the zip nor written by a line")
    for m in re.finditer(r"\b(bin\\\S+\.exe)", text):
        if m[1] != PROGRAM_WINDOWS:
            problems.append(f"{where}: {m[1]} is not the program")
    return problems


def typed_of(found, n: int) -> str | None:
    """The first line typed in the n-th example (from 0) whose program reads what is typed."""
    reading = [lines for command, lines in found if command == PROGRAM_WINDOWS]
    if n >= len(reading):
        return None
    typed = [line for line in reading[n] if not re.fullmatch(r"\d+|min-removals: .*", line)]
    return typed[0] if typed else None


def typed_values(line: str | None) -> tuple[str, ...] | None:
    if not line:
        return None
    numbers = line.split()
    return tuple(numbers[2 : 2 + int(numbers[1])])


POWERSHELL = "PowerShell: nothing here runs it (Wine has none)"
NOTEPAD = "Notepad's own words for its encodings: nothing here runs Notepad"
WINDOWS_NOT_HELD = {
    # Their files and program are held to the Command Prompt lines'; their words are PowerShell's.
    ("    PS> ", "command:*"): POWERSHELL,
    ("PowerShell 5.1", "5.1"): POWERSHELL,
    ("UTF-8 in PowerShell 7", "7"): POWERSHELL,
    ("a name such as week [1].txt", "1"): POWERSHELL,
    ('"UTF-8 with BOM"', "UTF-8 with BOM"): NOTEPAD,
    ('BOM", "UTF-16', "UTF-16\nLE"): NOTEPAD,
    ('"UTF-16 BE"', "UTF-16 BE"): NOTEPAD,
}

# The tarball's notices, as the build wrote them (the template is doc/third-party-unix.in): the figures
# from the Debian packages the build linked, the paths from the install tree and the build folder.


def notices_spans(text: str):
    offset = 0
    for line in text.splitlines(True):
        if line.startswith("       ") and line.split()[0] in PROGRAMS:
            yield "command", offset + 7, line.strip()
        offset += len(line)
    for m in re.finditer(r"`([^`]+)`", text):
        yield "command", m.start(1), m[1]


@functools.cache
def debian_version(package: str) -> str:
    done = subprocess.run(["dpkg-query", "-W", "-f", "${Version}", package], capture_output=True, text=True)
    return done.stdout if done.returncode == 0 else f"(no package {package})"


def upstream(version: str) -> str:
    return re.sub(r"-[^-]*$", "", version.split(":")[-1])


@functools.cache
def linked_from(name: str) -> str | None:
    """The Debian package of the file the compiler links by that name, or None where it has none."""
    found = subprocess.run(["g++", f"-print-file-name={name}"], capture_output=True, text=True).stdout.strip()
    if not os.path.isabs(found):
        return None
    owner = subprocess.run(["dpkg", "-S", os.path.realpath(found)], capture_output=True, text=True)
    return owner.stdout.split(":")[0] if owner.returncode == 0 else None


def debian_problem(m) -> str | None:
    """A library's version and its Debian package's, as dpkg gives them."""
    said, package, version = m[1], m[2], m[3]
    real = debian_version(package)
    if version != real or said != upstream(real).split("+")[0]:
        return f"dpkg gives {package} {real}"
    return None


def archive_problem(m) -> str | None:
    """An archive named with its Debian package: the compiler links it from that package."""
    if linked_from(m[1]) != m[2]:
        return f"the compiler links {m[1]} from {linked_from(m[1])}"
    return debian_problem((None, upstream(debian_version(m[2])).split("+")[0], m[2], m[3]))


# The sections of the notices that the checks below read: a section they do not know fails, by its heading.
NOTICES_SECTIONS = ["Source", "Running min-removals with a modified GNU C Library"]


def source_of(folder: str, name: str) -> str:
    with open(os.path.join(folder, name)) as f:
        return f.read()


@functools.cache
def companion() -> tuple[str, str, tuple[str, ...]]:
    """The source companion the build names (its cache), as made: its file name, its sha256 (empty where
    it was not made) and its members."""
    package = re.search(r'^set\(CPACK_PACKAGE_FILE_NAME "([^"]+)"\)', source_of(BUILD, "CPackConfig.cmake"), re.M)[1]
    path = os.path.join(BUILD, f"{package}-source.tar")  # beside the tarball, named after it
    if not os.path.isfile(path):
        return os.path.basename(path), "", ()
    with open(path, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()
    listed = subprocess.run(["tar", "--list", "--file", path], capture_output=True, text=True, check=True)
    return os.path.basename(path), digest, tuple(listed.stdout.splitlines())


def companion_problems(text: str, where: str) -> list[str]:
    """The Source section: the companion it names is the one made beside the tarball, with its sha256; the
    folders and files it says the companion holds are the companion's members; the licence's section it
    cites offers the source from the same place."""
    name, digest, members = companion()
    found = re.search(r"^Source\n-+\n(.*?)(?=\n\S[^\n]*\n-+\n|\Z)", text, re.M | re.S)
    if not found:
        return []  # the sections' check says so
    section = found[1]
    if not digest:
        said = re.search(r"made without its source companion,\s+(\S+)\s", section)
        return [] if said and said[1] == name else [f"{where}: the Source section names no companion {name}"]
    problems = []
    said = re.search(r"\n\n {4}(\S+)\n {4}sha256 (\S+)\n", section)
    if not said or (said[1], said[2]) != (name, digest):
        problems.append(f"{where}: the Source section does not name {name} with its sha256 {digest}")
    top = re.search(r"It holds, under (\S+)/:", section)
    if not top or any(not m.startswith(top[1] + "/") for m in members):
        problems.append(f"{where}: the companion's members are not all under {top and top[1]}/")
        return problems
    folders = re.findall(r"^ {2}(\S+)/$", section, re.M)
    for folder in folders:
        if not any(m.startswith(f"{top[1]}/{folder}/") for m in members):
            problems.append(f"{where}: the companion holds no folder {folder}/")
    listed = re.findall(r"^ {8}(\S+)$", section, re.M)
    glibc = sorted(m.rsplit("/", 1)[1] for m in members if m.startswith(f"{top[1]}/glibc/") and not m.endswith("/"))
    if sorted(listed) != glibc:
        problems.append(f"{where}: the files listed, {listed}, are not the companion's glibc/ files, {glibc}")
    version = re.search(r"the source of min-removals (\S+), from which\s+(\S+)\s+builds", section)
    if not version or version[1] != cache_value("CMAKE_PROJECT_VERSION"):
        problems.append(f"{where}: the Source section names another version of min-removals than the build's")
    program = cache_value("CMAKE_INSTALL_BINDIR") + "/min-removals"
    named = re.search(r"The complete source of (\S+) is", section)
    if not named or not version or {named[1], version[2]} != {program}:
        problems.append(f"{where}: the Source section names another program than {program}")
    cited = re.search(r"\(LGPL-(\S+) section (\d+)\((\w)\)\)", section)
    with open(os.path.join(BUILD, "third-party", "LGPL-2.1")) as f:
        licence = " ".join(f.read().split())
    clause = cited and re.search(rf" {cited[2]}\. .*? {cited[3]}\) (.*?) [a-e]\) ", licence)
    if not cited or cited[1] != re.search(r"Version (\S+),", licence)[1] or not clause:
        problems.append(f"{where}: the licence's section it cites is not in LGPL-2.1")
    elif "from the same place" not in clause[1]:
        problems.append(f"{where}: LGPL-2.1 section {cited[2]}({cited[3]}) is not the offer from the same place")
    return problems


def library_problem(m) -> str | None:
    """A library's entry: its version is the upstream one of each Debian package its files are from, and
    its copyright and licence are that package's copyright file, in the notices' folder."""
    packages = re.findall(r"\(Debian package (\S+) \S+\)", m[3])
    versions = {upstream(debian_version(p)).split("+")[0] for p in packages}
    if not packages or versions != {m[2]}:
        return f"its files' packages {packages} give {versions}"
    try:
        with open(os.path.join(BUILD, "third-party", m[4]), "rb") as f:
            given = f.read()
    except OSError:
        return f"no file {m[4]} in the notices' folder"
    with open(f"/usr/share/doc/{packages[0]}/copyright", "rb") as f:
        if f.read() != given:
            return f"{m[4]} is not {packages[0]}'s copyright file"
    return None


def notices_problems(text: str) -> list[str]:
    where = "the tarball's notices"
    prefix = re.search(r"for example\s+(/[^\s,]+)", text)
    # Where the static program's link looks in the prefix named to it.
    variable = declared("src/CMakeLists.txt", r'set\((\w+) "" CACHE PATH "Where a GNU C Library')
    libdir = declared("src/CMakeLists.txt", rf'"-L\$\{{{variable}\}}(/\w+)"')
    lib = prefix and prefix[1] + libdir
    lgpl = os.path.join(BUILD, "third-party", "LGPL-2.1")
    with open(lgpl) as f:
        lgpl_version = re.search(r"Version (\S+),", f.read())[1]
    steps = [int(n) for n in re.findall(r"^(\d+)\. ", text, re.M)]
    problems = [] if steps == list(range(1, len(steps) + 1)) else [f"{where}: the steps are numbered {steps}"]
    lines = text.splitlines()
    headings = [lines[i] for i in range(1, len(lines) - 1) if lines[i] and re.fullmatch(r"-+", lines[i + 1])]
    problems += [f"{where}: the section {h!r} is one no check reads" for h in headings if h not in NOTICES_SECTIONS]
    problems += [f"{where}: no section {h!r}" for h in NOTICES_SECTIONS if h not in headings]
    problems += fact_problems(
        text,
        [
            (r"^Third-party code in min-removals (\S+)$", cache_value("CMAKE_PROJECT_VERSION")),
            (r"the source of min-removals (\S+) \(", cache_value("CMAKE_PROJECT_VERSION")),
            (r"^- the (.+?) (\S+), from\n((?:\x20{4}.*\n)+)  copyright and licence: (\S+)$", library_problem),
            (r"^The GNU C Library (\S+) \(Debian package (\S+) (\S+)\)", debian_problem),
            (r"Build your modified GNU C Library (\S+) and", upstream(debian_version("libc6-dev")).split("+")[0]),
            (r"^\x20{4}(\S+\.[ao]) \(Debian package (\S+) (\S+)\),?$", archive_problem),
            (r"version (\S+) or later; its full text is LGPL-(\S+), in this folder", (lgpl_version, lgpl_version)),
            (r"needs CMake\s+(\S+) or later", declared("CMakeLists.txt", r"cmake_minimum_required\(VERSION (\S+)\)")),
            (r"gives (/\S+)/libc\.a,", lib),
            (r"beside it, and (/\S+)/include\.", prefix and prefix[1]),
            (r"files taken from PREFIX(/\S+) before", libdir),
            (r"^ +cmake --preset \S+ -D(\w+)=(\S+)$", (variable, prefix and prefix[1])),
            (r"^(\S+) is linked statically", cache_value("CMAKE_INSTALL_BINDIR") + "/min-removals"),
            (r"^3\. (\S+) is this program", os.path.relpath(os.path.join(BUILD, "static", "min-removals"), TOP)),
            (r"built\s+with, (\S+), naming", os.path.basename(BUILD)),
        ],
        where,
    )
    for token in spans(text, notices_spans):
        if token.kind == "path" and re.fullmatch(r"[^/\s]+\.[ao]", token.text) and not linked_from(token.text):
            problems.append(f"{where}: line {token.line}: the compiler links no {token.text}")
    docdir = "share/doc/min-removals"
    for m in re.finditer(r"\(MIT licence: (\S+)\)", text):
        if os.path.normpath(os.path.join(docdir, "third-party", m[1])) not in installed():
            problems.append(f"{where}: {m[1]} is not beside the notices' folder")
    if "bin/min-removals" not in installed() or not os.path.exists(os.path.join(BUILD, "static", "min-removals")):
        problems.append(f"{where}: the programs it names are not built")
    for kind, _, piece in notices_spans(text):
        problems += command_problems(piece)
    return problems + companion_problems(text, where)


NOTICES_NOT_HELD = {
    ("its `make install`", "make install"): "the GNU C Library's own build: nothing here builds it",
}

# Each document the rule holds: its path, where its commands and messages are, its checks, where its
# examples' commands are, and what nothing holds.
DOCUMENTS = {
    "README.md": (readme_spans, readme_problems, readme_runs, README_NOT_HELD),
    "doc/min-removals.1": (manual_spans, manual_problems, manual_runs, MANUAL_NOT_HELD),
    "doc/README-windows.txt": (windows_spans, windows_problems, windows_runs, WINDOWS_NOT_HELD),
    os.path.relpath(os.path.join(BUILD, "third-party", "README"), TOP): (
        notices_spans,
        notices_problems,
        lambda text, offset: False,
        NOTICES_NOT_HELD,
    ),
}
