"""The documents: what README.md and the manual page show is what the program does.

An example is a transcript: a command after the prompt "$ ", then the lines it shows, standard output
and standard error together as a terminal shows them, up to a blank line, the next prompt or a line
indented less than the prompt. The examples are those of README.md's console blocks and those of the
manual page, anywhere in it, whose command runs min-removals (at its start, or after a pipe, a
parenthesis, a semicolon or an ampersand); each is run by bash from the repository's top folder, with
the folder of the program under test first on PATH, and must show exactly what its document shows.
Every message heading of the manual's DIAGNOSTICS must be shown by one of them, a placeholder such as
`reason` standing for any words. The manual page lints clean, and its SEE ALSO names exactly the pages its
text refers to. What the prose of README.md, the manual or
doc/README-windows.txt says a message says ("the message says the test count is ...") is what the program's
message says, word for word, for the input the paragraph is about. The range of a number the manual
states is the program's: its ends are values, and one beyond either is refused. The long token of its
examples is as long as it says, and longer than the cut (cases.SHOWN).

The examples that run GNU parallel, the recipes for many batch files (README.md's "Many batch files",
and the manual's on one machine and across machines), must give what one run per file gives, among
them one malformed file; those that tag each line with its file (--tag) must show exactly the lines
their document shows, the malformed file named. The one across machines runs with a stand-in for ssh in
place of its machines.

The exit statuses that the manual's EXIT STATUS and the "Exit status and messages" of README.md and
doc/README-windows.txt give are those the program gives: each cause of a status they name is run, and must give that status, with
exactly the output and the message it gives. README.md's line that puts the checkout's build first on
PATH must do so in a shell where another min-removals is on PATH already, and what it says a reader gone
does (the shell's status, and where SIGPIPE is ignored, the message and status) is what the program does.
Its test command must run the suites without a label, and the command it names for the rest those with one;
the least versions it states must be those the build declares; its `CXX=` line must build with that
compiler, without a warning, in a build folder configured before for another. README-windows.txt keeps its
layout: prose filled, displays within 80 columns but for a command, no paragraph broken.

The manual is read as its text (cmake/ManualText.cmake), as a reader sees it. The documents show a
native Unix build, so the suite runs on one only."""

import functools
import json
import os
import random
import re
import resource
import shlex
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import unittest

from cases import NOT_DECIMAL, OUT_OF_MEMORY, OUT_OF_RANGE, P, READ_ERROR, SHOWN, WRITE_ERROR
from harness import BOUND, EXE, KIND, ProgramTest, Result, first_difference, run, skip_if
from test_build import LEAST_MAJOR
from transcripts import transcripts

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
README = os.path.join(TOP, "README.md")
PAGE = os.path.join(TOP, "doc", "min-removals.1")
WINDOWS_README = os.path.join(TOP, "doc", "README-windows.txt")
ENV = dict(os.environ, PATH=os.path.dirname(os.path.abspath(EXE)) + os.pathsep + os.environ["PATH"])
PROMPT = "$ "
# A command that runs min-removals: at its start, or after a pipe, a parenthesis, a ; or a &.
RUNS = re.compile(r"(?:^|[|;&(]\s*)(?:\S*/)?min-removals(?=\s|\)|$)")
RUNS_PARALLEL = re.compile(r"(?:^|&& )parallel ")

native_only = skip_if(
    KIND != "native",
    "the documents show what a native build does on Unix",
    expected_on=("sanitized", "windows", "qemu"),
)
needs_mandoc = skip_if(
    not (shutil.which("mandoc") and shutil.which("col")),
    "needs mandoc and col to read the manual page (Debian: mandoc, bsdextrautils)",
)


def shell(command: str, cwd: str, bound: float, env=ENV, **popen) -> Result:
    """Runs command in bash from cwd, as a user types it, with nothing on standard input, through the
    harness: a run past `bound` (a native build's seconds) fails. `popen` goes to the harness's run
    (stderr=subprocess.STDOUT: both streams in one, as a terminal shows them)."""
    with open(os.devnull, "rb") as nothing:
        return run(nothing.fileno(), command=["bash", "-c", command], bound=bound, cwd=cwd, env=env, **popen)


def examples(lines: list[str]) -> list[tuple[str, list[str]]]:
    return transcripts(lines, (PROMPT,), continued=True)


def readme() -> str:
    with open(README) as f:
        return f.read()


@functools.cache
def manual() -> list[str]:
    """The manual page's text, one rendering for every test. Wide, so that no heading or sentence
    wraps; the examples are literal displays, which never wrap."""
    with tempfile.TemporaryDirectory() as tmp:
        text = os.path.join(tmp, "min-removals.txt")
        script = os.path.join(TOP, "cmake", "ManualText.cmake")
        done = subprocess.run(
            ["cmake", f"-DOUTPUT={text}", "-DWIDTH=1000", "-P", script], capture_output=True, text=True
        )
        if done.returncode != 0:
            raise AssertionError(f"cmake -P {script} failed:\n{done.stdout}{done.stderr}")
        with open(text) as f:
            return f.read().splitlines()


def readme_examples() -> list[tuple[str, list[str]]]:
    blocks = re.findall(r"^```console\n(.*?)^```$", readme(), re.S | re.M)
    return [
        t
        for block in blocks
        for t in examples(block.splitlines())
        if RUNS.search(t[0]) and not RUNS_PARALLEL.search(t[0])
    ]


def manual_examples() -> list[tuple[str, list[str]]]:
    return [t for t in examples(manual()) if RUNS.search(t[0]) and not RUNS_PARALLEL.search(t[0])]


def section(lines: list[str], heading: str) -> list[str]:
    """The lines of a section of the manual's text, up to the next section heading."""
    first = lines.index(heading) + 1
    last = next((i for i in range(first, len(lines)) if lines[i][:1].strip()), len(lines))
    return lines[first:last]


def placeholders() -> set[str]:
    """The placeholders of the DIAGNOSTICS headings: the words marked Ar on their .It lines. The text
    shows them as plain words, so they are read from the page's source."""
    with open(PAGE) as f:
        source = f.read()
    diagnostics = source.split("\n.Sh DIAGNOSTICS\n", 1)[-1].split("\n.Sh ", 1)[0]
    return {w for line in diagnostics.splitlines() if line.startswith(".It ") for w in re.findall(r"\bAr (\S+)", line)}


def limit_address_space(kib: int):
    def apply():
        resource.setrlimit(resource.RLIMIT_AS, (kib * 1024, kib * 1024))

    return apply


# Each cause of an exit status that the documents name, in their words, and a run that shows it: its
# standard input (bytes through a pipe, or a file descriptor), its other settings (where standard output
# goes, say: then nothing of it is captured) and exactly what it writes on standard output and error.
REPEATED = 4_000_000  # 16 MiB of values, over the limit below
STATUS_CAUSES = [
    ("every test case was answered", lambda: (b"2 1 5 3 7 -7 7", {}), "0\n1\n", ""),
    (
        "the input was malformed",
        lambda: (b"2 1 5 2 7 x", {}),
        "0\n",
        P + f"line 1: test case 2: value 2: {NOT_DECIMAL}: 'x'\n",
    ),
    ("could not be read", lambda: (os.open("/", os.O_RDONLY), {}), "", P + f"{READ_ERROR}: Is a directory\n"),
    (
        "memory ran out",
        lambda: (b"2 1 5 %d " % REPEATED + b"7 " * REPEATED, {"preexec_fn": limit_address_space(16 * 1024)}),
        "0\n",
        P + f"test case 2: {OUT_OF_MEMORY}\n",
    ),
    (
        "the answers could not be written",
        lambda: (b"1 1 5", {"stdout": os.open("/dev/full", os.O_WRONLY)}),
        "",
        P + f"{WRITE_ERROR}: No space left on device\n",
    ),
]


def exit_statuses(text: str) -> dict[int, str]:
    """Each status a document's text gives, with the words that say when: in the manual's EXIT STATUS a
    tagged list ("0", its text indented beside it), in README.md sentences ("0 when ..., and 1 when ...")."""
    found = {}
    for status, said in re.findall(r"(?:^ +|\b)(\d+)(?: {2,}| when )(.+?)(?=, and \d+ when |\.(?:\s|$)|$)", text, re.M):
        if int(status) in found:
            raise AssertionError(f"status {status} is given twice: {found[int(status)]!r}, {said!r}")
        found[int(status)] = " ".join(said.split())
    return found


class StatusTest(ProgramTest):
    def check_statuses(self, statuses: dict[int, str], where: str):
        """Each cause that `statuses` names gives its status; each status names a cause, and no cause two."""
        self.assertTrue(statuses, f"no exit status found in {where}")
        for status, said in statuses.items():
            with self.subTest(f"status {status} has a cause run here"):
                self.assertTrue(any(c in said.lower() for c, _, _, _ in STATUS_CAUSES), f"{status}: {said!r}")
        for cause, prepare, stdout, stderr in STATUS_CAUSES:
            with self.subTest(cause):
                named = [status for status, said in statuses.items() if cause in said.lower()]
                self.assertEqual(len(named), 1, f"{where} gives {cause!r} not one status: {statuses}")
                stdin, popen = prepare()
                for fd in [stdin, popen.get("stdout")]:
                    if isinstance(fd, int):
                        self.addCleanup(os.close, fd)
                result = run(stdin, **popen)
                self.assertEqual((result.stdout, result.stderr, result.status), (stdout, stderr, named[0]))


@native_only
@needs_mandoc
class Manual(StatusTest):
    def test_lints_clean(self):
        done = subprocess.run(["mandoc", "-T", "lint", "-W", "warning", PAGE], capture_output=True, text=True)
        self.assertEqual((done.stdout + done.stderr, done.returncode), ("", 0))

    def test_exit_status(self):
        self.check_statuses(exit_statuses("\n".join(section(manual(), "EXIT STATUS"))), "the manual's EXIT STATUS")

    def test_the_range_of_a_number_is_the_programs(self):
        # The ends the manual states are values, and one beyond either is refused.
        said = re.findall(r"\brange (-?\d+) to (-?\d+)\.", " ".join(manual()))
        self.assertEqual(len(said), 1, f"the manual states a number's range not once: {said}")
        lowest, highest = map(int, said[0])
        with self.subTest("the ends"):
            self.assertRun(run(f"1 3 {lowest} {highest} {lowest}"), [1])
        for what, beyond in [
            ("one below the lowest refused", lowest - 1),
            ("one above the highest refused", highest + 1),
        ]:
            with self.subTest(what):
                self.assertRun(
                    run(f"1 1 {beyond}"), [], P + f"line 1: test case 1: value 1: {OUT_OF_RANGE}: '{beyond}'"
                )

    def test_the_long_token_shown_is_as_long_as_it_says_and_cut(self):
        # "(the last one here is N bytes long):", then examples whose last gives a token of N bytes, longer than
        # the cut; the examples themselves are run (Examples).
        lines = manual()
        said = [n for n, line in enumerate(lines) if "the last one here is" in line]
        self.assertEqual(len(said), 1, "the manual does not say once how long its long token is")
        length = int(re.search(r"the last one here is (\d+) bytes long", lines[said[0]])[1])
        block = [line.strip() for line in lines[said[0] + 2 :]]
        commands = [line for line in block[: block.index("")] if line.startswith("$ ")]
        token = re.fullmatch(r"\$ printf '1 1 %s\\n' (\S+) \| min-removals", commands[-1] if commands else "")
        self.assertTrue(token, f"the last example after the length is not a token given to printf: {commands}")
        self.assertEqual(len(token[1]), length, token[0])
        self.assertGreater(length, SHOWN, "the long token is not cut")

    def test_see_also_names_every_page_it_refers_to(self):
        # A page the text sends the reader to (.Xr) is in SEE ALSO, and SEE ALSO names no other.
        with open(PAGE) as f:
            source = f.read()
        text, see_also = source.split("\n.Sh SEE ALSO\n", 1) if "\n.Sh SEE ALSO\n" in source else (source, "")
        see_also = see_also.split("\n.Sh ", 1)[0]
        pages = re.compile(r"^\.Xr (\S+) (\S+)", re.M)
        self.assertTrue(see_also, "the manual has no SEE ALSO")
        self.assertEqual(sorted(set(pages.findall(see_also))), sorted(set(pages.findall(text))))

    def test_every_message_has_an_example(self):
        headings = [
            line.strip() for line in section(manual(), "DIAGNOSTICS") if line.startswith(" " * 5 + "min-removals: ")
        ]
        self.assertTrue(headings, "no message heading found in the manual's DIAGNOSTICS")
        # Only the lines of examples that run, and so are held to what the program shows.
        shown = {line for _, lines in manual_examples() for line in lines}
        words = placeholders()
        for heading in headings:
            with self.subTest(heading):
                parts = re.split(r"\b(?:%s)\b" % "|".join(map(re.escape, words)), heading) if words else [heading]
                pattern = re.compile(".+".join(map(re.escape, parts)))
                self.assertTrue(
                    any(pattern.fullmatch(line) for line in shown),
                    f"no example of the manual shows {heading!r} (placeholders: {sorted(words)})",
                )


@native_only
@needs_mandoc
class Examples(ProgramTest):
    def check(self, examples: list[tuple[str, list[str]]], where: str):
        self.assertTrue(examples, f"no example running min-removals found in {where}")
        for command, shown in examples:
            with self.subTest(command):
                done = shell(command, TOP, BOUND, stderr=subprocess.STDOUT)
                self.assertEqual(done.stdout, "".join(line + "\n" for line in shown))

    def test_readme(self):
        self.check(readme_examples(), "README.md")

    def test_manual(self):
        self.check(manual_examples(), "the manual page")


# What a document's prose says a message says, as "(the message says the test count is PROBLEM)",
# and what its paragraph is about: the inputs that show it. The Windows program reads these bytes as this one does.
SAYS = re.compile(r"\bthe message says the (?P<place>.+?) is (?P<problem>.+?)(?=[);:]|\.(?:\s|$))")
ABOUT = {
    "byte-order mark": [b"\xef\xbb\xbf3\n", "3\n".encode("utf-16")],  # UTF-8's and UTF-16's
}


@native_only
@needs_mandoc
class QuotedMessages(ProgramTest):
    def test_what_the_prose_says_a_message_says_is_what_it_says(self):
        with open(WINDOWS_README) as f:
            windows = f.read()
        documents = {"README.md": readme(), "the manual": "\n".join(manual()), "doc/README-windows.txt": windows}
        for name, text in documents.items():
            for paragraph in re.split(r"\n\s*\n", text):
                said = " ".join(paragraph.split())
                claims = list(SAYS.finditer(said))
                self.assertEqual(len(claims), said.count("message says"), f"{name}: a claim not read in {said!r}")
                for claim in claims:
                    with self.subTest(f"{name}: {claim[0]}"):
                        subjects = [subject for subject in ABOUT if subject in said]
                        self.assertEqual(len(subjects), 1, f"{name}: no one input known for {claim[0]!r} in {said!r}")
                        place, problem = map(re.escape, (claim["place"], claim["problem"]))
                        for data in ABOUT[subjects[0]]:
                            result = run(data)
                            self.assertRegex(
                                result.stderr,
                                rf"\Amin-removals: line \d+: {place}: {problem}: '.*'\n\Z",
                                f"{name} says {claim[0]!r} of {data!r}",
                            )
                            self.assertEqual((result.stdout, result.status), ("", 1), result)


@native_only
class WindowsReadme(StatusTest):
    def test_exit_status(self):
        # The Windows program gives this one's statuses; their causes are run here.
        with open(WINDOWS_README) as f:
            found = re.search(r"^Exit status and messages\n-+\n\n(.*?)\n\n", f.read(), re.S | re.M)
        self.assertTrue(found, 'doc/README-windows.txt has no "Exit status and messages" paragraph')
        where = 'doc/README-windows.txt\'s "Exit status and messages"'
        self.check_statuses(exit_statuses(" ".join(found[1].split())), where)


def suites(command: str) -> dict[str, set[str]]:
    """The suites a ctest command (run from the top folder) would run, each with its labels."""
    # A test preset's JUnit file would be written even for a listing, over the verdicts CI reads: elsewhere.
    with tempfile.TemporaryDirectory() as scratch:
        junit = os.path.join(scratch, "junit.xml")
        done = subprocess.run(
            [*shlex.split(command), "--show-only=json-v1", "--output-junit", junit],
            cwd=TOP,
            capture_output=True,
            text=True,
        )
    if done.returncode != 0:
        raise AssertionError(f"{command} failed:\n{done.stdout}{done.stderr}")
    return {
        test["name"]: {label for p in test.get("properties", []) if p["name"] == "LABELS" for label in p["value"]}
        for test in json.loads(done.stdout)["tests"]
    }


def workflow_test(command: str) -> str:
    """The test step of the workflow that `cmake --workflow --preset NAME` runs, as the ctest command it is; the
    step must come after the workflow's package step where it has one."""
    found = re.fullmatch(r"cmake --workflow --preset (\S+)", command)
    if not found:
        raise AssertionError(f"not a workflow command: {command!r}")
    with open(os.path.join(TOP, "CMakePresets.json")) as f:
        (workflow,) = [w for w in json.load(f)["workflowPresets"] if w["name"] == found[1]]
    kinds = [step["type"] for step in workflow["steps"]]
    if "package" in kinds and kinds.index("package") > kinds.index("test"):
        raise AssertionError(f"{command}: its tests run before its packages are made: {kinds}")
    return "ctest --preset " + workflow["steps"][kinds.index("test")]["name"]


def comment_section(program: str) -> str:
    done = subprocess.run(["readelf", "-p", ".comment", program], capture_output=True, text=True)
    if done.returncode != 0:
        raise AssertionError(f"readelf -p .comment {program}: {done.stderr}")
    return done.stdout


STAND_IN = "#!/bin/sh\necho 'the other min-removals'\n"


@native_only
class Readme(StatusTest):
    def test_exit_status(self):
        found = re.search(r"^## Exit status and messages\n\n(.*?)\n\n", readme(), re.S | re.M)
        self.assertTrue(found, 'README.md has no "Exit status and messages" paragraph')
        self.check_statuses(exit_statuses(" ".join(found[1].split())), 'README.md\'s "Exit status and messages"')

    def test_a_reader_gone_is_as_the_readme_says(self):
        # "... the shell gives status 141 (where SIGPIPE is ignored, it is a write error: `Broken pipe`, status 1)."
        said = re.findall(
            r"the shell gives status (\d+) \(where SIGPIPE is ignored, it is a (.+?): `(.+?)`, status (\d+)\)",
            " ".join(readme().split()),
        )
        self.assertEqual(len(said), 1, "README.md says not once what a reader gone does")
        killed, problem, reason, status = said[0]
        reader, gone = os.pipe()
        os.close(reader)
        self.addCleanup(os.close, gone)
        with self.subTest("SIGPIPE"):
            result = run(b"2 1 5 1 6", stdout=gone)
            self.assertEqual((result.stderr, 128 - result.status), ("", int(killed)), result)
        with self.subTest("SIGPIPE ignored"):
            result = run(b"2 1 5 1 6", stdout=gone, preexec_fn=lambda: signal.signal(signal.SIGPIPE, signal.SIG_IGN))
            self.assertEqual((result.stderr, result.status), (f"{P}{problem}: {reason}\n", int(status)), result)

    def test_install_line_installs_where_the_readme_says(self):
        # The README's line, run without sudo into a prefix of its own, installs the release build's
        # program and documents into the folders the README names, and no others.
        found = re.search(r"^## Install\n\n(.*?)^```sh\n(.*?)^```$", readme(), re.S | re.M)
        self.assertTrue(found, 'README.md\'s "Install" has no sh block')
        said, block = " ".join(found[1].split()), found[2]
        (line,) = [line for line in block.splitlines() if "cmake --install" in line]
        prefix = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, prefix)
        command, replaced = re.subn(r"^sudo (.*--prefix) \S+$", rf"\1 {prefix}", line)
        self.assertEqual(replaced, 1, line)
        done = shell(command, TOP, 60)
        self.assertEqual(done.status, 0, done.stdout + done.stderr)
        installed = {os.path.relpath(d, prefix) for d, _, files in os.walk(prefix) if files}
        named = {folder.rstrip("/") for folder in re.findall(r"`([a-z0-9-]+/[a-z0-9/-]*)`", said)}
        self.assertEqual(installed, named, said)
        program = os.path.join(prefix, "bin", "min-removals")
        with open(os.path.join(TOP, "examples", "sample.txt"), "rb") as f:
            sample = f.read()
        built, shipped = run(sample), run(sample, program=program)
        self.assertEqual((shipped.stdout, shipped.stderr, shipped.status), (built.stdout, built.stderr, built.status))
        self.assertEqual((built.stderr, built.status), ("", 0), built)

    def test_the_least_versions_are_those_the_build_declares(self):
        text = " ".join(readme().split())
        said = re.search(
            r"Needs CMake (\d+\.\d+) or later, Ninja, and GCC (\d+) or later or Clang (\d+) or later;", text
        )
        python = re.search(r"The test command needs Python (\d+\.\d+) or later", text)
        self.assertTrue(said and python, "README.md states no least CMake, GCC, Clang and Python in its words")
        with open(os.path.join(TOP, "CMakeLists.txt")) as f:
            cmake = re.search(r"^cmake_minimum_required\(VERSION (\d+\.\d+)\)$", f.read(), re.M)
        with open(os.path.join(TOP, "CMakePresets.json")) as f:
            presets = json.load(f)["cmakeMinimumRequired"]
        with open(os.path.join(TOP, "tests", "CMakeLists.txt")) as f:
            tests = re.search(r"^find_package\(Python3 (\d+\.\d+) ", f.read(), re.M)
        declared = {
            "CMake, by CMakeLists.txt": cmake[1] if cmake else None,
            "CMake, by CMakePresets.json": "%(major)d.%(minor)d" % presets,
            "GCC, by test_build": str(LEAST_MAJOR["GNU"]),
            "Clang, by test_build": str(LEAST_MAJOR["Clang"]),
            "Python, by tests/CMakeLists.txt": tests[1] if tests else None,
        }
        readme_says = dict(zip(declared, [said[1], said[1], said[2], said[3], python[1]]))
        self.assertEqual(readme_says, declared)

    def test_the_test_command_runs_the_suites_without_a_label_and_names_how_to_run_the_rest(self):
        text = " ".join(readme().split())
        found = re.search(
            r"Build it and run its tests, every suite without a label, in seconds: ```sh (.+?) ``` "
            r"The suites with a label \((.+?)\) run after cpack with `([^`]+)`; `([^`]+)` lists every suite\.",
            text,
        )
        self.assertTrue(found, "README.md's test command is not followed by its sentence on the labelled suites")
        command, labels, rest, listing = found[1], set(re.findall(r"`([a-z]+)`", found[2])), found[3], found[4]
        every = suites(listing)
        # Every suite: each tests/test_*.py, by its name without test_.
        files = os.listdir(os.path.join(TOP, "tests"))
        self.assertEqual(set(every), {f[5:-3] for f in files if re.fullmatch(r"test_\w+\.py", f)}, listing)
        self.assertEqual(labels, set().union(*every.values()), "the labels README.md names, and those the suites have")
        unlabelled = {name for name, has in every.items() if not has}
        self.assertTrue(unlabelled, every)
        self.assertEqual(set(suites(workflow_test(command))), unlabelled, command)
        self.assertEqual(set(suites(workflow_test(rest))), set(every) - unlabelled, rest)

    def test_the_cxx_line_builds_with_that_compiler_in_a_folder_configured_before_without_a_warning(self):
        (line,) = re.findall(r"^CXX=\S+ cmake .*$", readme(), re.M)
        compiler = re.match(r"CXX=(\S+) ", line)[1]
        copy = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, copy)
        subprocess.run(
            f"tar -c --exclude=./build --exclude=./.git . | tar -x -C {shlex.quote(copy)}",
            shell=True,
            cwd=TOP,
            check=True,
        )
        # The folder is configured first for another compiler, as a checkout's build folder may be.
        other = "clang++-16" if "clang" not in compiler else "g++"
        before = shell(f"CXX={other} cmake --preset release", copy, 120, stderr=subprocess.STDOUT)
        self.assertEqual(before.status, 0, before.stdout)
        done = shell(line, copy, 300, stderr=subprocess.STDOUT)
        self.assertEqual(done.status, 0, done.stdout)
        self.assertEqual([w for w in done.stdout.splitlines() if "warning" in w.lower()], [], done.stdout)
        family = "clang version" if "clang" in compiler else "GCC: "
        for program in ["min-removals", "static/min-removals"]:
            with self.subTest(program):
                made = comment_section(os.path.join(copy, "build", "release", program))
                self.assertIn(family, made, f"{program} was not made by {compiler}")
                if "clang" not in compiler:
                    self.assertNotIn("clang version", made)

    def test_the_performance_figures_are_those_of_the_benchmark(self):
        found = re.search(r"^## Performance\n(.*?)(?=^## )", readme(), re.S | re.M)
        said = re.search(
            r"at ([\d,]+) distinct values the program took (\d+) ms of CPU time, ([\d.]+) times the (\d+) ms of "
            r"bench/python_counter\.py",
            " ".join(found[1].split()) if found else "",
        )
        self.assertTrue(said, "README.md's Performance gives no figure for many distinct values in its words")
        with open(os.path.join(TOP, "bench", "RESULTS.md")) as f:
            table = re.search(
                r"^## Scaling with the number of distinct values\n.*?^(\| n \|.*?)\n\n", f.read(), re.S | re.M
            )
        self.assertTrue(table, "bench/RESULTS.md has no scaling table")
        header, _, *rows = [[cell.strip() for cell in line.strip("|").split("|")] for line in table[1].splitlines()]
        by_n = {row[0]: dict(zip(header, row)) for row in rows}
        self.assertIn(said[1], by_n, f"bench/RESULTS.md's scaling table has no row for {said[1]}")
        row = by_n[said[1]]
        self.assertEqual(
            (f"{said[2]} ms", f"{said[4]} ms", said[3]),
            (row["min-removals"], row["python"], row["to python"].split()[0]),
            f"README.md's figures, and bench/RESULTS.md's at {said[1]} distinct values",
        )

    def test_path_line_puts_the_checkouts_build_first(self):
        # Run from the top folder, in a shell whose PATH already finds another min-removals: then the
        # name finds the checkout's release build, and runs it.
        found = re.search(r"^## Many batch files\n(.*?)(?=^## |\Z)", readme(), re.S | re.M)
        lines = re.findall(r"^export PATH=.*$", found[1] if found else "", re.M)
        self.assertEqual(len(lines), 1, f'not one PATH line in README.md\'s "Many batch files": {lines}')
        other = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, other)
        with open(os.path.join(other, "min-removals"), "w") as f:
            f.write(STAND_IN)
        os.chmod(os.path.join(other, "min-removals"), 0o755)
        env = dict(os.environ, PATH=other + os.pathsep + os.environ["PATH"])
        command = f"{lines[0]}\ncommand -v min-removals\nmin-removals < examples/sample.txt"
        done = shell(command, TOP, BOUND, env=env)
        with open(os.path.join(TOP, "examples", "sample.txt"), "rb") as f:
            answers = run(f.read())
        self.assertEqual((answers.stderr, answers.status), ("", 0), answers)
        want = os.path.join(TOP, "build", "release", "min-removals") + "\n" + answers.stdout
        self.assertEqual((done.stdout, done.stderr, done.status), (want, "", 0))


WINDOWS_README = os.path.join(TOP, "doc", "README-windows.txt")
# README-windows.txt's prose is filled to FILL columns; a display's lines (indented) stay within WIDTH, but
# for a command after its prompt, which is never broken however long.
FILL, WIDTH = 75, 80
COMMAND = re.compile(r"^ {4,}(?:PS)?> ")


def layout_faults(lines: list[str]) -> list[str]:
    """Where a text laid out as README-windows.txt is (paragraphs of prose at column 0 filled to FILL, displays
    indented, headings underlined) breaks that layout, one line each: a line too wide, a paragraph of prose and
    display mixed, or a line of prose that would have taken the next line's first word."""
    faults, paragraph = [], []
    for number, line in enumerate(lines + [""], 1):
        if line.strip():
            paragraph.append((number, line))
            continue
        if len(paragraph) == 2 and set(paragraph[1][1]) in ({"-"}, {"="}):
            paragraph = []  # a heading
        prose = [(n, text) for n, text in paragraph if not text.startswith(" ")]
        if prose and len(prose) != len(paragraph):
            faults.append(f"lines {paragraph[0][0]}-{paragraph[-1][0]}: prose and display in one paragraph")
        elif prose:
            for (n, text), (_, following) in zip(prose, prose[1:]):
                if len(text) + 1 + len(following.split()[0]) <= FILL:
                    faults.append(f"line {n}: would take {following.split()[0]!r} from the next line: {text!r}")
        for n, text in paragraph:
            if len(text) > (FILL if text in dict(prose).values() else WIDTH) and not COMMAND.match(text):
                faults.append(f"line {n}: {len(text)} characters: {text!r}")
        paragraph = []
    return faults


class WindowsReadmeLayout(unittest.TestCase):
    def test_layout(self):
        with open(WINDOWS_README) as f:
            self.assertEqual(layout_faults(f.read().splitlines()), [])


# Stands in for ssh: skips its options and the host, and runs the command in the remote's home, logged.
STAND_IN_SSH = r"""#!/usr/bin/env bash
skip_options() {
  while [ $# -gt 0 ] && [[ $1 == -* ]]; do
    case $1 in
      --) shift; break ;;
      -[bcDEeFIiJLlmOoPpQRSWw]) shift 2 ;;
      *) shift ;;
    esac
  done
  rest=("$@")
}
skip_options "$@"
set -- "${rest[@]:1}"
skip_options "$@"
echo "${rest[*]}" >>"$REMOTE_HOME.log"
# As sshd does: HOME and SHELL name the remote's home and the login shell that
# runs the command (parallel's remote wrapper starts each job with $SHELL).
cd "$REMOTE_HOME" && HOME=$REMOTE_HOME SHELL=/bin/sh exec /bin/sh -c "${rest[*]}"
"""


def readme_recipes() -> list[tuple[str, list[str]]]:
    """The examples of the console blocks of README.md's "Many batch files" that start parallel."""
    found = re.search(r"^## Many batch files\n(.*?)(?=^## |\Z)", readme(), re.S | re.M)
    blocks = re.findall(r"^```console\n(.*?)^```$", found[1] if found else "", re.S | re.M)
    return [t for block in blocks for t in examples(block.splitlines()) if RUNS_PARALLEL.search(t[0])]


def as_a_terminal_shows(text: str) -> list[str]:
    """The lines of a run's output as a terminal shows them, a tab (parallel's --tag) as spaces to the next
    multiple of 8, as the documents show them."""
    return [line.expandtabs() for line in text.splitlines()]


@functools.cache
def batch_files() -> dict[str, bytes]:
    """The recipes' batch files by name, in order: the first far larger than the rest, the last malformed
    (README.md's example of a recipe is run on them too)."""
    batches = {}
    for i in range(1, 7):
        rng = random.Random(i)
        n = 400000 if i == 1 else 1000 * i
        cases = ["%d\n%s\n" % (n, " ".join(map(str, rng.choices(range(-30, 30), k=n)))) for _ in range(3)]
        batches[f"b{i}.txt"] = ("3\n" + "".join(cases)).encode()
    batches["b7.txt"] = b"2\n1 5\n2 7 x\n"
    return batches


@native_only
@needs_mandoc
@skip_if(
    not (shutil.which("parallel") and shutil.which("rsync")),
    "needs GNU parallel and rsync to run the recipes (Debian: parallel, rsync)",
)
class ParallelRecipes(ProgramTest):
    """Seven batch files, the first far larger than the rest and the last malformed, so that one run
    fails; each recipe must give what one run per file gives, and where it tags each line with its file
    (--tag), exactly what its document shows: the malformed file named beside its message."""

    @classmethod
    def setUpClass(cls):
        cls.batches = batch_files()
        cls.alone = {name: run(data, source="file") for name, data in cls.batches.items()}
        cls.failed = sum(result.status != 0 for result in cls.alone.values())
        if cls.failed != 1:
            raise AssertionError(f"one run per file: {cls.failed} runs failed, not the malformed file's alone")

    def work(self) -> str:
        """A folder of its own holding batches/, the batch files."""
        work = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, work)
        os.mkdir(os.path.join(work, "batches"))
        for name, data in self.batches.items():
            with open(os.path.join(work, "batches", name), "wb") as f:
                f.write(data)
        return work

    def assertSameText(self, got: str, want: str, what: str):
        """Whole texts compared; a difference is reported by its first line, not diffed whole."""
        if got != want:
            self.fail(f"{what}: {first_difference(got.splitlines(True), want.splitlines(True))}")

    def answer_files(self, work: str):
        for name, alone in self.alone.items():
            with open(os.path.join(work, "batches", name.removesuffix(".txt") + ".answers")) as f:
                self.assertSameText(f.read(), alone.stdout, name + "'s answers")

    def tagged(self, stream: str) -> str:
        """What each file's run alone wrote on a stream (stdout, stderr), in the files' order, each line
        after the file's name and a tab, as --tag writes it from the folder that holds batches/."""
        return "".join(
            f"batches/{name}\t{line}" for name, r in self.alone.items() for line in getattr(r, stream).splitlines(True)
        )

    def test_readme_recipe(self):
        recipes = readme_recipes()
        self.assertEqual(len(recipes), 1, f'not one parallel example in README.md\'s "Many batch files": {recipes}')
        (command, shown) = recipes[0]
        work = self.work()
        done = self.first_file_late(work, command, stderr=subprocess.STDOUT)
        with open(os.path.join(work, "answers.txt")) as f:
            answers = f.read()
        # The files' order: b1.txt first, though its run ends last.
        self.assertSameText(answers, self.tagged("stdout"), "answers.txt")
        self.assertSameText(done.stdout, self.tagged("stderr"), "the messages")
        self.assertEqual(as_a_terminal_shows(done.stdout), shown, "what README.md shows")
        self.assertEqual(done.status, self.failed, "parallel's exit status: the number of failed runs")

    def first_file_late(self, work: str, command: str, **popen) -> Result:
        """Runs command in work with batches/b1.txt, the largest, arriving a second late through a FIFO,
        so that its run ends last: only a recipe that keeps the files' order writes its answers first."""
        fifo = os.path.join(work, "batches", "b1.txt")
        os.remove(fifo)
        os.mkfifo(fifo)
        finished = threading.Event()

        def feed():
            time.sleep(1)
            while not finished.is_set():
                try:
                    writer = os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
                except OSError:  # no reader yet
                    time.sleep(0.05)
                    continue
                os.set_blocking(writer, True)
                try:
                    with open(writer, "wb") as f:
                        f.write(self.batches["b1.txt"])
                except BrokenPipeError:
                    pass  # the recipe's verdict shows what came of it
                return

        feeder = threading.Thread(target=feed)
        feeder.start()
        try:
            return shell(command, work, 60, **popen)
        finally:
            finished.set()
            feeder.join()

    def manual_recipes(self) -> tuple[tuple[str, list[str]], str]:
        """The manual's recipes: the one on this machine with the lines it shows, and the one with --sshlogin."""
        recipes = [t for t in examples(manual()) if RUNS_PARALLEL.search(t[0])]
        here = [t for t in recipes if "--sshlogin" not in t[0]]
        across = [c for c, _ in recipes if "--sshlogin" in c]
        if len(here) != 1 or len(across) != 1:
            self.fail(f"not one parallel command on this machine and one with --sshlogin in the manual: {recipes}")
        return here[0], across[0]

    def test_manual_recipe_on_one_machine(self):
        (recipe, shown), _ = self.manual_recipes()
        work = self.work()
        done = shell(recipe, work, 60, stderr=subprocess.STDOUT)
        self.assertEqual(done.status, self.failed, "parallel's exit status: the number of failed runs")
        self.answer_files(work)
        self.assertSameText(done.stdout, self.tagged("stderr"), "the messages")
        self.assertEqual(as_a_terminal_shows(done.stdout), shown, "what the manual shows")

    def test_manual_recipe_across_machines(self):
        _, recipe = self.manual_recipes()
        work = self.work()
        remote = os.path.join(work, "remote")
        os.mkdir(remote)
        ssh = os.path.join(work, "ssh")
        with open(ssh, "w") as f:
            f.write(STAND_IN_SSH)
        os.chmod(ssh, 0o755)
        # Every job on the stand-in, which has min-removals on its PATH as the manual requires.
        command, replaced = re.subn(r"--sshlogin \S+", f"--ssh {ssh} --sshlogin 2/stand-in", recipe)
        self.assertEqual(replaced, 1, recipe)
        done = shell(command, work, 120, env=dict(ENV, REMOTE_HOME=remote))
        self.assertEqual(done.status, self.failed, f"parallel's exit status: the number of failed runs; {done.stderr}")
        self.answer_files(work)
        with open(remote + ".log") as f:
            jobs = sum("GNU_Parallel_worker" in line for line in f)
        self.assertEqual(jobs, len(self.batches), "jobs run on the stand-in")
        left = [os.path.join(d, n) for d, _, names in os.walk(remote) for n in names]
        self.assertEqual(left, [], "files left on the stand-in (--trc removes them)")
        log = re.search(r"--joblog (\S+)", recipe)
        self.assertTrue(log, f"the recipe keeps no --joblog: {recipe}")
        with open(os.path.join(work, "batches", log[1])) as f:
            rows = [line.rstrip("\n").split("\t") for line in f][1:]
        self.assertEqual(len(rows), len(self.batches), f"--joblog: not one row per batch file: {rows}")
        self.assertEqual(sum(row[6] != "0" for row in rows), self.failed, f"--joblog: failed runs: {rows}")
