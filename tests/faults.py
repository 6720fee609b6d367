"""The planted faults: the one way a test or a CI check shows that it can fail.

Each row changes one thing (the program, a test's input, a build setting, a document, CI's script) and
names the one test or check written to catch it, which must fail on it alone. So a test or check
narrowed below what it is for (a row of a table shortened, a bound loosened, a platform dropped) fails
CI, even where another test would still catch the fault.

A change is a text that must occur exactly once in its file and what it becomes; a row whose text is
gone is stale (below). In a text, `...` stands for whatever the line holds there, so
that a row finds code by its name rather than by a figure a sound change alters (`chunk_values = ...;`);
in what it becomes, each `...` is what the text's matched, in order (changes.py). The faults are
planted one at a time in a copy of the sources (a folder of their own, `.git` included), each build
made there as its preset says. Before anything is planted, every row is held to the sources: its text
there exactly once, its test defined, its subtest's label in a file (or computed by the test's module, or
in the row's own fault). A row that fails this is stale: one line says what is missing, the run fails,
and the row is no catch. A check is:

- a test, by its unittest id and, where it has one, its subtest's label, run alone as CTest runs its
  suite (its command and environment, read from CTest) in the preset's build, after cpack where the
  suite checks the packages; or
- a command run from the copy's top folder, such as one phase of .ci/run; or
- a test of the build's own suite on a preset configured alone in a scratch folder, nothing built (the rows of
  the build's settings, which tests/settings.py makes from the build files as they are).

First every check named here must pass on the copy as it is.

Usage: python3 tests/faults.py [--only TEXT] [--list] [--rows]   (TEXT: part of a row's description)"""

import argparse
import ast
import glob
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
from concurrent.futures import FIRST_EXCEPTION, ThreadPoolExecutor, wait
from dataclasses import dataclass, field

from changes import occurrences, replaced
from settings import faults as settings_faults
from settings import unmade as settings_unmade
from verdicts import runs, verdicts

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


@dataclass(frozen=True)
class Test:
    """A test of a suite, run in the build of a preset; `label` names its subtest."""

    id: str
    label: str | None = None
    preset: str = "release"
    # The label names what the build makes (a library the program needs, a member of a package), which no file
    # holds: the one kind of label that is not looked for before anything is planted.
    from_build: bool = field(default=False, compare=False)

    def __str__(self):
        return (
            self.id
            + (f" [{self.label}]" if self.label else "")
            + (f" ({self.preset})" if self.preset != "release" else "")
        )


@dataclass(frozen=True)
class Command:
    """A command run from the copy's top folder, which must fail, and where `says` is given, fail saying it (a
    regular expression searched in its output): so that a row shows this check failing, not another one that the
    same command runs. `phase` is the phase of .ci/run whose passing shows the command passes on the sources."""

    argv: tuple[str, ...]
    phase: str
    says: str | None = None

    def __str__(self):
        return " ".join(self.argv) + (f" (saying /{self.says}/)" if self.says else "")


@dataclass(frozen=True)
class Configured:
    """A test of the build's own suite, run on the preset configured alone (nothing built) in a folder of its
    own: what it reads of a build's settings, CMake's file API says at the configure. A configure that fails
    naming the `setting` planted (a compiler's check refusing a flag it is given, say) fails as CI's would."""

    id: str
    preset: str
    setting: str = field(default="", compare=False)  # the check is the same whatever the row plants

    def __str__(self):
        return f"{self.id} ({self.preset}, configured alone)"


@dataclass(frozen=True)
class Row:
    what: str
    changes: tuple[tuple[str, str, str], ...]  # (path, text, what it becomes)
    checks: tuple[Test | Command | Configured, ...]  # every check that must fail on the change

    def __post_init__(self):
        if isinstance(self.checks, (Test, Command)):
            object.__setattr__(self, "checks", (self.checks,))


def row(what, path, text, becomes, *checks):
    return Row(what, ((path, text, becomes),), checks)


MAIN, CI = "src/main.cpp", ".ci/run"
FUZZ = ("python3", "fuzz/campaign.py", "--seconds", "2")  # long enough to fuzz from every seed
# The build suite made to fail: the ci build runs it alone.
FAILING_BUILD_SUITE = ("tests/test_build.py", "import unittest\n", "import unittest\n\nassert False, 'planted'\n")
REPLAY_TEST = "test_campaign.Replay.test_a_difference_in_any_one_respect_is_found"
VERDICT_TEST = "test_campaign.Verdict.test_a_crash_a_hang_or_a_difference_fails_the_campaign"
VERDICTS_TEST = "test_verdicts.Verdicts.test_a_suite_passes_only_where_it_ran_and_said_ok"
# The check of one row's fit to the sources alone.
ROWS_CHECK = ("python3", "tests/faults.py", "--rows", "--only")
LINT, BENCH, NO_PYTHON = (Command(("bash", CI, phase), phase) for phase in ("lint", "bench", "no_python"))
ROWS_TEST, MALFORMED_TEST = "test_answers.WellFormed.test_table", "test_malformed.Malformed.test_table"

ROWS = [
    # The program.
    row(
        "a number cut after 4096 digits",
        MAIN,
        "} while (is_digit(c));",
        "} while (is_digit(c) && token_length < 4096);",
        Test(ROWS_TEST, "a value behind thousands of leading zeros"),
    ),
    row(
        "0x08 taken as whitespace",
        MAIN,
        "(c >= '\\t' && c <= '\\r')",
        "(c >= '\\b' && c <= '\\r')",
        Test("test_differential.Differential.test_every_byte_beside_a_number"),
    ),
    row(
        "0xff, the last byte, taken as whitespace",
        MAIN,
        "return c == ' ' || (c >= '\\t' && c <= '\\r');",
        "return c == ' ' || c == 0xff || (c >= '\\t' && c <= '\\r');",
        Test("test_differential.Differential.test_every_byte_beside_a_number"),
    ),
    row(
        "a tally keyed by 16 bits",
        MAIN,
        "map<std::int32_t, std::int32_t>",
        "map<std::int16_t, std::int32_t>",
        Test(ROWS_TEST, "values equal modulo 2^8 or 2^16 are distinct"),
    ),
    row(
        "a 16-bit case number",
        MAIN,
        "std::int32_t case_number = 0;",
        "std::int16_t case_number = 0;",
        Test(MALFORMED_TEST, "a fault in test case 65,537"),
    ),
    row(
        "a line number's buffer too short",
        MAIN,
        "char at_line[...]",
        "char at_line[11]",
        Test(MALFORMED_TEST, "a fault on line 100,001"),
    ),
    row(
        "a place's buffer too short",
        MAIN,
        "char place[...]",
        "char place[28]",
        Test(MALFORMED_TEST, "a fault in test case 65,537"),
    ),
    row(
        # A value written past its chunk: glibc's debugging malloc (the harness loads it) or ASan stops the run.
        "a value chunk one value short",
        MAIN,
        "static_cast<std::size_t>(value_count - value_number) + 1)",
        "static_cast<std::size_t>(value_count - value_number))",
        Test(ROWS_TEST),
        Test(ROWS_TEST, preset="sanitize"),
    ),
    row(
        "a token of exactly the shown length shown cut",
        MAIN,
        'token_length > shown_bytes ? "\'..." : "\'"',
        'token_length >= shown_bytes ? "\'..." : "\'"',
        Test(MALFORMED_TEST, "a token of the shown length is shown whole"),
    ),
    row(
        "an answer held back until the byte after a sign glued to its last value",
        MAIN,
        "        holding = !looked;\n",
        "        holding = !looked;\n        if (!may_be_last && (c == '+' || c == '-')) {\n            input.sgetc();\n        }\n",
        Test("test_streaming.Streaming.test_conversations", "a sign right after the last value of a test case"),
    ),
    row(
        "an answer not flushed",
        MAIN,
        "<< '\\n' << std::flush;",
        "<< '\\n';",
        Test("test_streaming.Streaming.test_conversations", "each answer arrives before the next test case is sent"),
    ),
    # CI's own checks: a phase of .ci/run, run alone in the copy.
    row(
        "a phase's failure behind ||",
        CI,
        "fuzz() { python3 fuzz/campaign.py --seconds 90; }",
        'fuzz() { python3 fuzz/campaign.py --seconds 90 || echo "the campaign failed"; }',
        LINT,
    ),
    row(
        "a phase's failure before &&",
        CI,
        '  "$phase"\n',
        '  "$phase" && echo "$phase: done"\n',
        LINT,
    ),
    row(
        "an array's elements split again by the shell",
        CI,
        '"build/${workflows[0]}" "${absent[@]}"',
        '"build/${workflows[0]}" ${absent[@]}',
        LINT,
    ),
    row(
        "the lint of set -e's suppression disabled",
        CI,
        "builds() {",
        "# shellcheck disable=SC2310\nbuilds() {",
        LINT,
    ),
    row(
        "Python as black would not lay it out",
        "tests/verdicts.py",
        "found = {}",
        "found = { }",
        LINT,
    ),
    row("C++ as clang-format would not lay it out", MAIN, "int main()", "int  main()", LINT),
    row(
        # -Wshadow, the last of the warnings the build turns on, the only one that sees this.
        "a local shadowing another, in a strict build",
        MAIN,
        "const bool last_case = test_count == 0;",
        "const bool last_case = test_count == 0;\n            { const bool last_case = false; static_cast<void>(last_case); }",
        Command(("cmake", "--workflow", "--preset", "ci"), "builds", r"\[-Werror=shadow\]"),
    ),
    row(
        "a warning in the program",
        MAIN,
        "std::int32_t value = 0;",
        "std::int32_t value = 0;\n                int unused = 0;",
        Command(("cmake", "--workflow", "--preset", "ci"), "builds"),
    ),
    row(
        "strict skips never in force",
        "tests/harness.py",
        'os.environ.get("MIN_REMOVALS_STRICT_SKIPS") == "1"',
        'os.environ.get("MIN_REMOVALS_STRICT_SKIPS") == "true"',
        Command(("env", "CI_ONLY=ci", "bash", CI, "builds"), "builds"),
    ),
    Row(
        "a failing suite passed by CTest as skipped",
        (
            ("tests/CMakeLists.txt", "TIMEOUT 300", "TIMEOUT 300 SKIP_RETURN_CODE 1"),
            FAILING_BUILD_SUITE,
        ),
        Command(("env", "CI_ONLY=ci", "bash", CI, "builds"), "builds"),
    ),
    row(
        "the one suite a build runs moved where it does not run",
        "tests/CMakeLists.txt",
        "set(labels huge=expensive",
        "set(labels build=expensive huge=expensive",
        Command(("env", "CI_ONLY=ci", "bash", CI, "builds"), "builds"),
    ),
    row(
        "a suite whose tests are not collected taken as passed",
        "tests/verdicts.py",
        "^Ran [1-9][0-9]* tests?",
        "^Ran [0-9]+ tests?",
        Test(VERDICTS_TEST, "a suite whose tests are not collected"),
    ),
    row(
        "unittest's OK taken wherever it stands in a suite's output",
        "tests/verdicts.py",
        "(OK|OK \\(skipped=[0-9]+\\))\\n\\Z",
        "(OK|OK \\(skipped=[0-9]+\\))\\n",
        Test(VERDICTS_TEST, "a suite that says OK and then runs on to fail"),
    ),
    row(
        "unittest's verdict taken as OK whatever its parentheses say",
        "tests/verdicts.py",
        "OK \\(skipped=[0-9]+\\)",
        "OK \\(.*\\)",
        Test(VERDICTS_TEST, "a suite with an expected failure"),
    ),
    row(
        "an expected failure beside a skip taken as OK",
        "tests/verdicts.py",
        "skipped=[0-9]+\\)",
        "skipped=[0-9]+.*\\)",
        Test(VERDICTS_TEST, "a suite with a test skipped and an expected failure"),
    ),
    row(
        "CTest's failure its only status that is no pass",
        "tests/verdicts.py",
        'if status != "run":',
        'if status == "fail":',
        Test(VERDICTS_TEST, "a passing suite that CTest does not run, a file it needs missing"),
        Test(VERDICTS_TEST, "a passing suite disabled in CTest"),
    ),
    row(
        "CTest's status not read",
        "tests/verdicts.py",
        'if status != "run":',
        "if False:",
        Test(VERDICTS_TEST, "a suite that says OK and then exits with a failure"),
    ),
    row(
        "a suite passed without strict skips in force",
        "tests/verdicts.py",
        'elif "harness: strict skips in force\\n" not in output:',
        "elif False:",
        Test(VERDICTS_TEST, "a passing suite without strict skips"),
    ),
    row(
        "the last suite's absence from a build's test runs let pass",
        "tests/verdicts.py",
        "    for suite in suites:\n",
        "    for suite in suites[:-1]:\n",
        Test("test_verdicts.EverySuite.test_a_suite_that_did_not_run_fails_the_build_unless_named", "the last suite"),
    ),
    row(
        "a suite's later run taken over its earlier",
        "tests/verdicts.py",
        "found[name] = found.get(name) or why",
        "found[name] = why",
        Test(
            "test_verdicts.Verdicts.test_a_suite_run_twice_passes_only_if_it_passed_both_times",
            "failing in junit-1.xml",
        ),
    ),
    row(
        "a planted change's ... given back out of order",
        "tests/changes.py",
        "zip(found.groups(), parts[1:])",
        "zip(found.groups()[::-1], parts[1:])",
        Test("test_changes.Changes.test_table", "what it matched, given back in order"),
    ),
    row(
        "a planted change with fewer ... than its text let through",
        "tests/changes.py",
        "if len(parts) > 1 and len(parts) - 1 != len(found.groups()):",
        "if False:",
        Test("test_changes.Changes.test_what_it_becomes_gives_back_what_the_text_matched_or_nothing"),
    ),
    row(
        "arm64's packages never checked",
        CI,
        '"arm64 arm64-shipped : huge docs documents zip"',
        '"arm64 : huge docs documents zip"',
        LINT,
    ),
    row(
        "a test run that finds no tests passes",
        "CMakePresets.json",
        '"execution": {"noTestsAction": "error", "jobs": 2},',
        '"execution": {"jobs": 2},',
        NO_PYTHON,
    ),
    row(
        "the compressed manual stamped with the time of the build",
        "cmake/UnixDocs.cmake",
        '-9nf "${copy}"',
        '-9f "${copy}"',
        Command(("env", "CI_ONLY=release", "bash", CI, "reproducible"), "reproducible"),
    ),
    row(
        "the zip's times in the builder's time zone",
        "cmake/PackageConfig.cmake",
        'set(ENV{TZ} "UTC0")\n',
        "",
        Command(("env", "CI_ONLY=windows", "bash", CI, "reproducible"), "reproducible"),
    ),
    row(
        "the benchmark timing a program that answers wrong",
        MAIN,
        "std::cout << value_count - top << '\\n'",
        "std::cout << value_count - top + 1 << '\\n'",
        # Its first shape, where no search of a memory limit looks at answers: every peer is asked.
        Command(("bash", CI, "bench"), "bench", r"^bench: min-removals disagrees with the reference on .*/a\.txt$"),
    ),
    row(
        "the benchmark timing a program that answers wrong on a memory shape alone",
        MAIN,
        "std::cout << value_count - top << '\\n'",
        "std::cout << value_count - top + (value_count >= 20'000) << '\\n'",
        # The smoke run's memory shapes are its only ones of 20,000 values or more: every shape is asked.
        Command(("bash", CI, "bench"), "bench", r"^bench: min-removals disagrees with the reference on .*/m20M\.txt$"),
    ),
    row(
        "the address-space search stopped short of a million distinct values",
        "bench/run.py",
        '"d500k", "d1000k", "example"',
        '"d500k", "example"',
        Command(
            ("bash", CI, "bench"),
            "bench",
            r"^bench: d1000k: address_mib of no peer, where bench/results\.json has it of \['min-removals', 'reference'\]$",
        ),
    ),
    row(
        "the scaling shapes timed without the Python script",
        "bench/run.py",
        '"scaling": ["min-removals", "read floor", "reference", "python"],',
        '"scaling": ["min-removals", "read floor", "reference"],',
        Command(
            ("bash", CI, "bench"),
            "bench",
            r"^bench: d1000k: rounds of \[.*\], where bench/results\.json has it of "
            r"\['min-removals', 'python', 'read floor', 'reference'\]$",
        ),
    ),
    row(
        "a fault seen only in the exit status",
        MAIN,
        "problem, quoted);\n        return 1;",
        "problem, quoted);\n        return 2;",
        Test(MALFORMED_TEST),
    ),
    row(
        "a fault seen only on standard output",
        MAIN,
        "<< '\\n' << std::flush;",
        '<< " \\n" << std::flush;',
        Test(ROWS_TEST),
    ),
    row(
        "a fault seen only on standard error",
        MAIN,
        'not_decimal = "...";',
        'not_decimal = "... here";',
        Command(FUZZ, "fuzz", says=r"^fuzz: differs from the model: "),
    ),
    row(
        "the campaign's replay blind to the status",
        "fuzz/campaign.py",
        '(done.stdout.encode("latin-1"), done.stderr.encode("latin-1"), done.status) != want',
        '(done.stdout.encode("latin-1"), done.stderr.encode("latin-1"), want[2]) != want',
        Test(REPLAY_TEST, "a status alone differing"),
    ),
    row(
        "the campaign's replay blind to standard output",
        "fuzz/campaign.py",
        '(done.stdout.encode("latin-1"), done.stderr.encode("latin-1"), done.status) != want',
        '(want[0], done.stderr.encode("latin-1"), done.status) != want',
        Test(REPLAY_TEST, "standard output alone differing"),
    ),
    row(
        "the campaign's replay blind to standard error",
        "fuzz/campaign.py",
        '(done.stdout.encode("latin-1"), done.stderr.encode("latin-1"), done.status) != want',
        '(done.stdout.encode("latin-1"), want[1], done.status) != want',
        Test(REPLAY_TEST, "standard error alone differing"),
    ),
    row(
        "a crash that replays as the model says let pass",
        "fuzz/campaign.py",
        "return bool(crashes or hangs or",
        "return bool(hangs or",
        Test(VERDICT_TEST, "a crash"),
    ),
    row(
        "a hang that replays as the model says let pass",
        "fuzz/campaign.py",
        "crashes or hangs or differences",
        "crashes or differences",
        Test(VERDICT_TEST, "a hang"),
    ),
    row(
        "fewer inputs judged than AFL++ kept let pass",
        "fuzz/campaign.py",
        " or judged != found or found == 0",
        " or found == 0",
        Test(VERDICT_TEST, "fewer inputs found than AFL++ says it kept"),
    ),
    row(
        "a campaign that kept nothing let pass",
        "fuzz/campaign.py",
        " or judged != found or found == 0",
        " or judged != found",
        Test(VERDICT_TEST, "nothing kept"),
    ),
    row(
        "the queue left out of the replay",
        "fuzz/campaign.py",
        "replay(queue + crashes + hangs, program)",
        "replay(crashes + hangs, program)",
        Test(VERDICT_TEST, "a queue that differs from the model"),
    ),
    row(
        "a campaign a second shorter than asked let pass",
        "fuzz/campaign.py",
        'if int(stats["run_time"]) < seconds:',
        'if int(stats["run_time"]) < seconds - 1:',
        Test("test_campaign.RunTime.test_a_campaign_shorter_than_asked_fails", "89 s of 90"),
    ),
    row(
        "the campaign's seeds not held to the tables",
        "fuzz/campaign.py",
        "if unwritten or started_from != set(written.values()):",
        "if started_from != set(written.values()):",
        Test(
            "test_campaign.Seeds.test_every_input_of_the_tables_must_be_a_seed_started_from",
            "an input of the tables not written",
        ),
    ),
    row(
        "a seed AFL++ did not start from let pass",
        "fuzz/campaign.py",
        "if unwritten or started_from != set(written.values()):",
        "if unwritten or not started_from <= set(written.values()):",
        Test(
            "test_campaign.Seeds.test_every_input_of_the_tables_must_be_a_seed_started_from", "a seed not started from"
        ),
    ),
    row(
        "the fuzzed program's undefined behaviour reported and let run on",
        "CMakePresets.json",
        "-fsanitize=address,undefined -fno-sanitize-recover=all",
        "-fsanitize=address,undefined",
        Command(FUZZ, "fuzz", says=r"^fuzz: main in .* has no ubsan instrumentation$"),
    ),
    # The build is what its preset says.
    row(
        # The README's least clang++ raised past the one the clang preset is built by: a build below a
        # family's least major version fails.
        "clang 16 below the least major version accepted",
        "tests/test_build.py",
        'LEAST_MAJOR = {"GNU": 12, "Clang": 16}',
        'LEAST_MAJOR = {"GNU": 12, "Clang": 17}',
        Test("test_build.Build.test_compiled_as_its_preset_says", preset="clang"),
    ),
    row(
        # The clang build taken for g++'s: a build by another family than its preset names fails.
        "clang++-16 named by the clang preset taken for g++",
        "tests/test_build.py",
        'if "clang" in name:\n        return "Clang"',
        'if "clang" in name:\n        return "GNU"',
        Test("test_build.Build.test_compiled_as_its_preset_says", preset="clang"),
    ),
    # The rule that makes the rows of the build's settings (below) makes every one.
    row(
        "settings: a tested preset's faults not made",
        "tests/settings.py",
        "    for name in presets.tested:\n        cache",
        "    for name in presets.tested[:-1]:\n        cache",
        Command(("python3", "tests/faults.py", "--list"), "faults", says=r"^faults: the settings make no fault "),
    ),
    row(
        "settings: a hardening setting written where the rule does not read it",
        "cmake/Hardening.cmake",
        "add_link_options(",
        "add_compile_definitions(_GLIBCXX_ASSERTIONS)\nadd_link_options(",
        Command(
            ("python3", "tests/faults.py", "--list"), "faults", says=r"^faults: cmake/Hardening.cmake: the faults "
        ),
    ),
    row(
        "a build CI no longer tests",
        CI,
        '  "clang : huge docs documents package relink zip as_root"\n',
        "",
        LINT,
    ),
    Row(
        "a failing suite passed by CTest on its output",
        (
            ("tests/CMakeLists.txt", "TIMEOUT 300", 'TIMEOUT 300 PASS_REGULAR_EXPRESSION "Ran [0-9]+ test"'),
            FAILING_BUILD_SUITE,
        ),
        Command(("env", "CI_ONLY=ci", "bash", CI, "builds"), "builds"),
    ),
    row(
        "the sanitizers linked in but not compiled in",
        "CMakePresets.json",
        '"CMAKE_CXX_FLAGS": "-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"',
        '"CMAKE_CXX_FLAGS": "-fno-omit-frame-pointer"',
        Test("test_build.Build.test_the_sanitizers_checks_are_in_main", preset="sanitize"),
    ),
    # The documents.
    row(
        "the manual's cut of a shown token said to be at 64 bytes",
        "doc/min-removals.1",
        "a token longer than ... bytes",
        "a token longer than 64 bytes",
        # The tables take the cut from the manual, and hold it to the program.
        Test(MALFORMED_TEST, "a long token is cut"),
        Test("test_documents.Documents.test_each_document_passes_its_checks", "doc/min-removals.1"),
    ),
    row(
        "the documents' rule without its check of the shown length",
        "tests/documents.py",
        '(r"a token longer than (\\d+) bytes", str(shown_length())),',
        "",
        Test("test_documents.Documents.test_every_change_the_rule_makes_fails_a_check", "doc/min-removals.1"),
    ),
    row(
        # Prose, which the Command Prompt session under Wine does not read.
        "the zip: README.txt saying another batch typed than its example types",
        "doc/README-windows.txt",
        "Here 2 1 5 is typed",
        "Here 2 1 6 is typed",
        Test("test_documents.Documents.test_each_document_passes_its_checks", "doc/README-windows.txt"),
    ),
    row(
        "the documents' rule comparing a recipe's shown lines but its first",
        "tests/documents.py",
        "        if shown != lines:\n",
        "        if shown[1:] != lines[1:]:\n",
        Test("test_documents.Documents.test_every_change_the_rule_makes_fails_a_check", "README.md"),
    ),
    row(
        "the documents' rule reading the benchmark's ratio from the wrong column",
        "tests/documents.py",
        "cells[5].split()[0]",
        "cells[3].split()[0]",
        Test("test_documents.Documents.test_each_document_passes_its_checks", "README.md"),
    ),
    row(
        "the documents' rule not holding a library's version to its packages",
        "tests/documents.py",
        "    if not packages or versions != {m[2]}:\n",
        "    if not packages:\n",
        Test(
            "test_documents.Documents.test_every_change_the_rule_makes_fails_a_check",
            "build/release/third-party/README",
            from_build=True,
        ),
    ),
    row(
        "the tarball's notices given a section that the documents' rule does not read",
        "doc/third-party-unix.in",
        "\n\nRunning min-removals with a modified GNU C Library\n",
        "\n\nWhere the source is\n-------------------\n\nBeside this tarball."
        "\n\nRunning min-removals with a modified GNU C Library\n",
        Test(
            "test_documents.Documents.test_each_document_passes_its_checks",
            "build/release/third-party/README",
            from_build=True,
        ),
    ),
    row(
        "the documents' rule listing a token the README no longer has",
        "README.md",
        "as\n`head -1` does",
        "as\n`head -n 1` does",
        Test("test_documents.Documents.test_each_listed_token_is_there", "README.md"),
    ),
    row(
        "a DIAGNOSTICS example's message changed",
        "doc/min-removals.1",
        "value 2: ...: '-'\n",
        "value 2: ...: '5-'\n",
        Test("test_docs.Examples.test_manual", "printf '1 2 5- 5\\n' | min-removals"),
    ),
    row(
        "a DIAGNOSTICS message without an example",
        "doc/min-removals.1",
        ".Bd -literal\n$ min-removals < /\n...\n.Ed\n",
        "",
        Test("test_docs.Manual.test_every_message_has_an_example", "min-removals: read error: reason"),
    ),
    row(
        "README-windows.txt's prose giving a message in words the program does not write",
        "doc/README-windows.txt",
        "message says the test count is ...)",
        "message says the test count is not a number)",
        Test("test_docs.QuotedMessages.test_what_the_prose_says_a_message_says_is_what_it_says"),
    ),
    row(
        "the manual's long token said to be longer than it is",
        "doc/min-removals.1",
        "the last one here is ... bytes long",
        "the last one here is 1... bytes long",
        Test("test_docs.Manual.test_the_long_token_shown_is_as_long_as_it_says_and_cut"),
    ),
    row(
        "a lint warning in the manual",
        "doc/min-removals.1",
        ".Xr rsync 1\n",
        ".Xr rsync\n",
        Test("test_docs.Manual.test_lints_clean"),
    ),
    row(
        "the README's recipe without --keep-order",
        "README.md",
        "parallel --keep-order --tag min-removals",
        "parallel --tag min-removals",
        Test("test_docs.ParallelRecipes.test_readme_recipe"),
    ),
    row(
        "the README's recipe without --tag, its malformed file unnamed",
        "README.md",
        "parallel --keep-order --tag min-removals",
        "parallel --keep-order min-removals",
        Test("test_docs.ParallelRecipes.test_readme_recipe"),
    ),
    row(
        "the README's recipe showing the malformed file's message at another line",
        "README.md",
        "batches/b7.txt  min-removals: line 3:",
        "batches/b7.txt  min-removals: line 2:",
        Test("test_docs.ParallelRecipes.test_readme_recipe"),
    ),
    row(
        "the manual's recipe on one machine giving the file as an argument",
        "doc/min-removals.1",
        "$ parallel --tag min-removals '<' {} '>'",
        "$ parallel --tag min-removals {} '>'",
        Test("test_docs.ParallelRecipes.test_manual_recipe_on_one_machine"),
    ),
    row(
        "the manual's recipe on one machine without --tag, its malformed file unnamed",
        "doc/min-removals.1",
        "$ parallel --tag min-removals '<' {} '>'",
        "$ parallel min-removals '<' {} '>'",
        Test("test_docs.ParallelRecipes.test_manual_recipe_on_one_machine"),
    ),
    row(
        "the manual's SEE ALSO without a page its text refers to",
        "doc/min-removals.1",
        ".Xr rsync 1 ,\n.Xr ssh 1\n",
        ".Xr rsync 1\n",
        Test("test_docs.Manual.test_see_also_names_every_page_it_refers_to"),
    ),
    row(
        "the README's test command said to leave out no root suite",
        "README.md",
        "(`docs`, `expensive`, `package` and `root`:",
        "(`docs`, `expensive` and `package`:",
        Test("test_docs.Readme.test_the_test_command_runs_the_suites_without_a_label_and_names_how_to_run_the_rest"),
    ),
    row(
        "the README's labelled suites run by the README's own test command",
        "README.md",
        "`cmake --workflow --preset release-shipped`;",
        "`cmake --workflow --preset release`;",
        Test("test_docs.Readme.test_the_test_command_runs_the_suites_without_a_label_and_names_how_to_run_the_rest"),
    ),
    row(
        "the README's ratio to the Python script not the benchmark's",
        "README.md",
        "3.45 times the 1456 ms",
        "3.17 times the 1456 ms",
        Test("test_docs.Readme.test_the_performance_figures_are_those_of_the_benchmark"),
    ),
    row(
        "the README's least CMake one minor version below what the build declares",
        "README.md",
        "Needs CMake 3.25 or later",
        "Needs CMake 3.24 or later",
        Test("test_docs.Readme.test_the_least_versions_are_those_the_build_declares"),
    ),
    row(
        "the README's least Clang one major version below what test_build holds",
        "README.md",
        "or Clang 16 or later;",
        "or Clang 15 or later;",
        Test("test_docs.Readme.test_the_least_versions_are_those_the_build_declares"),
    ),
    row(
        "the README's CXX line without --fresh, in a folder configured before",
        "README.md",
        "CXX=clang++-16 cmake --preset release --fresh &&",
        "CXX=clang++-16 cmake --preset release &&",
        Test(
            "test_docs.Readme.test_the_cxx_line_builds_with_that_compiler_in_a_folder_configured_before_without_a_warning"
        ),
    ),
    row(
        "the static program linked with -pie before -static-pie, which clang warns of",
        "src/CMakeLists.txt",
        "    set_property(TARGET min-removals-static PROPERTY POSITION_INDEPENDENT_CODE)\n",
        "",
        Test(
            "test_docs.Readme.test_the_cxx_line_builds_with_that_compiler_in_a_folder_configured_before_without_a_warning"
        ),
    ),
    row(
        "README-windows.txt: a paragraph run on from the command above it",
        "doc/README-windows.txt",
        "System.Text.UTF8Encoding $false\n\nAn input file",
        "System.Text.UTF8Encoding $false\n An input file",
        Test("test_docs.WindowsReadmeLayout.test_layout"),
    ),
    row(
        "README-windows.txt: two lines of a paragraph joined, past 80 characters",
        "doc/README-windows.txt",
        "so that it is taken as it is,\nnot as a pattern",
        "so that it is taken as it is, not as a pattern",
        Test("test_docs.WindowsReadmeLayout.test_layout"),
    ),
    row(
        "README-windows.txt: a line of a paragraph ended a word early",
        "doc/README-windows.txt",
        "input and closes as\nsoon as the program",
        "input and closes\nas soon as the program",
        Test("test_docs.WindowsReadmeLayout.test_layout"),
    ),
    row(
        "the manual's recipe across machines returning answers but sending no batch file",
        "doc/min-removals.1",
        "--trc {.}.answers --joblog",
        "--return {.}.answers --joblog",
        Test("test_docs.ParallelRecipes.test_manual_recipe_across_machines"),
    ),
    # The program's suites.
    row(
        "a byte after the last number taken from a file",
        MAIN,
        "c = looked ? input.snextc() : input.sgetc();",
        "c = input.sbumpc();",
        Test("test_answers.WellFormed.test_a_file_is_left_just_after_the_last_test_case", "glued"),
    ),
    row(
        "the last value read as if more followed",
        MAIN,
        "? read_number(value, true)",
        "? read_number(value, false)",
        Test("test_answers.WellFormed.test_a_file_is_left_just_after_the_last_test_case", "after whitespace"),
    ),
    row(
        "the last value count read as if values followed",
        MAIN,
        "read_count(value_count, last_case)",
        "read_count(value_count, false)",
        Test(
            "test_answers.WellFormed.test_a_file_is_left_just_after_the_last_test_case", "after a last value count of 0"
        ),
    ),
    row(
        "the test count read as if test cases followed",
        MAIN,
        "read_count(test_count, true)",
        "read_count(test_count, false)",
        Test("test_answers.WellFormed.test_a_file_is_left_just_after_the_last_test_case", "after a test count of 0"),
    ),
    row(
        "arguments read: any is refused",
        MAIN,
        "int main()\n{\n",
        "int main(int argc, char**)\n{\n    if (argc > 1) {\n        return 2;\n    }\n",
        Test("test_answers.WellFormed.test_arguments_are_ignored"),
    ),
    row(
        "a tally kept to its arena's block on the stack",
        MAIN,
        "tally_arena(tally_block.data(), tally_block.size());",
        "tally_arena(tally_block.data(), tally_block.size(), std::pmr::null_memory_resource());",
        Test("test_answers.WellFormed.test_large_test_case"),
    ),
    row(
        "a count wrapping at 16 bits",
        MAIN,
        "++tally[value];",
        "tally[value] = static_cast<std::uint16_t>(tally[value] + 1);",
        Test("test_answers.WellFormed.test_a_value_occurring_more_than_65536_times"),
    ),
    Row(
        "counts kept in a float",
        (
            (MAIN, "map<std::int32_t, std::int32_t>", "map<std::int32_t, float>"),
            (MAIN, "top = std::max(top, times);", "top = std::max(top, static_cast<std::int32_t>(times));"),
        ),
        Test("test_answers.WellFormed.test_a_test_case_of_more_than_2_pow_24_values"),
    ),
    row(
        "a test case cut after 2^24 values",
        MAIN,
        "while (value_number < value_count) {",
        "while (value_number < value_count && value_number < (1 << 24)) {",
        Test("test_answers.WellFormed.test_a_test_case_of_more_than_2_pow_24_values"),
    ),
    row(
        "the test count capped at 10,000",
        MAIN,
        "while (test_count-- != 0) {",
        "while (test_count-- != 0 && case_number < 10'000) {",
        Test("test_answers.WellFormed.test_many_test_cases"),
    ),
    row(
        "the model's range one short at its bottom",
        "tests/model.py",
        "if not -(2**31) <= value < 2**31:",
        "if not -(2**31) < value < 2**31:",
        Test(
            "test_differential.Differential.test_the_model_gives_what_the_tables_say",
            "the 32-bit limits are ordinary, separate keys",
        ),
    ),
    row(
        "2147483647 out of range",
        MAIN,
        "(minus ? beyond : beyond - 1)",
        "(minus ? beyond : beyond - 2)",
        Test("test_differential.Differential.test_well_formed_batches"),
    ),
    row(
        "a CR counted as a line break",
        MAIN,
        "if (c == '\\n') {",
        "if (c == '\\n' || c == '\\r') {",
        Test("test_differential.Differential.test_damaged_batches"),
    ),
    row(
        "-2147483648 out of range",
        MAIN,
        "(minus ? beyond : beyond - 1)",
        "(minus ? beyond - 1 : beyond - 1)",
        Test("test_differential.Differential.test_as_the_reference_reads_it"),
    ),
    row(
        "a read error's reason not kept",
        MAIN,
        "read_errno = errno;",
        "read_errno = 0;",
        Test("test_io_errors.ReadErrors.test_unreadable_input", "a directory"),
    ),
    row(
        "a read error before a token taken for the end of the input",
        MAIN,
        "return read_has_failed() ? read_failed : end_of_input;",
        "return end_of_input;",
        Test("test_io_errors.ReadErrors.test_unreadable_input", "a closed standard input"),
    ),
    row(
        "a read that would block taken for the end of the input",
        MAIN,
        "if (std::ferror(stdin) == 0) {",
        "if (std::ferror(stdin) == 0 || errno == EAGAIN) {",
        Test("test_io_errors.ReadErrors.test_token_split_by_a_pause_on_a_non_blocking_pipe", "inside the number"),
    ),
    row(
        "a read error after a sign taken for the end of the token",
        MAIN,
        "return c == eof && read_has_failed() ? read_failed : not_decimal;",
        "return not_decimal;",
        Test("test_io_errors.ReadErrors.test_token_split_by_a_pause_on_a_non_blocking_pipe", "after a sign"),
    ),
    row(
        "a read error inside a number taken for its end",
        MAIN,
        "if (c == eof && read_has_failed()) {",
        "if (false) {",
        Test("test_io_errors.ReadErrors.test_io_error_inside_a_token"),
    ),
    row(
        "a write not checked",
        MAIN,
        "if (!std::cout) {",
        "if (false) {",
        Test("test_io_errors.WriteErrors.test_unwritable_output", "full disk"),
    ),
    row(
        "a write error's reason not kept",
        MAIN,
        "report_io_error(..., errno)",
        "report_io_error(..., 0)",
        Test("test_io_errors.WriteErrors.test_unwritable_output", "a reader gone, SIGPIPE ignored"),
    ),
    Row(
        "SIGPIPE ignored by the program",
        (
            (MAIN, "#include <cerrno>\n", "#include <cerrno>\n#include <csignal>\n"),
            (MAIN, "    constexpr int eof =", "    std::signal(SIGPIPE, SIG_IGN);\n    constexpr int eof ="),
        ),
        Test("test_io_errors.WriteErrors.test_a_reader_gone_ends_it_on_sigpipe"),
    ),
    row(
        "running out of memory not caught",
        MAIN,
        "catch (const std::bad_alloc&)",
        "catch (const std::length_error&)",
        Test("test_resources.Resources.test_out_of_memory_ends_cleanly", "in the tally"),
    ),
    row(
        "a value chunk's allocation unchecked",
        MAIN,
        "std::make_unique_for_overwrite<std::int32_t[]>(size)",
        "std::unique_ptr<std::int32_t[]>(new (std::nothrow) std::int32_t[size])",
        Test("test_resources.Resources.test_out_of_memory_ends_cleanly", "in the values"),
    ),
    row(
        "a chunk sized by the claimed count",
        MAIN,
        "const std::size_t size = std::min(",
        "const std::size_t size = std::max(",
        Test("test_resources.Resources.test_claimed_count_sets_no_address_space_aside"),
    ),
    row(
        # About 2.98 times the reference's 25 MiB on this test's input: inside a bound of 4 times, outside 2.
        "a tally arena reserving 68 MiB: three times the reference's address space",
        MAIN,
        "tally_arena(tally_block.data(), tally_block.size());",
        "tally_arena(std::size_t{68} << 20);",
        Test("test_resources.Resources.test_needs_at_most_twice_the_address_space_of_the_reference"),
    ),
    row(
        "a tally arena reserving 1 GiB",
        MAIN,
        "tally_arena(tally_block.data(), tally_block.size());",
        "tally_arena(std::size_t{1} << 30);",
        Test("test_resources.Resources.test_needs_at_most_twice_the_address_space_of_the_reference"),
    ),
    Row(
        # A claimed count of 2,000,000,000 fills a chunk of 128 MiB before a second value arrives.
        "a chunk of 2^25 values, zero-filled",
        (
            (MAIN, "chunk_values = ...;", "chunk_values = 32 * 1024 * 1024;"),
            (MAIN, "std::make_unique_for_overwrite<std::int32_t[]>", "std::make_unique<std::int32_t[]>"),
        ),
        Test("test_resources.Resources.test_claimed_count_costs_nothing_until_values_arrive"),
    ),
    row(
        "a 32-bit line number",
        MAIN,
        "std::int64_t line = 1;",
        "std::int32_t line = 1;",
        Test("test_huge.Huge.test_a_fault_on_line_2_pow_31"),
    ),
    row(
        "assertRun wanting no line end after the last answer",
        "tests/harness.py",
        '"".join(a + NEWLINE for a in want)',
        "NEWLINE.join(want)",
        Test("test_harness.AssertRun.test_the_expected_run_passes"),
    ),
    row(
        "assertRun no longer comparing stderr",
        "tests/harness.py",
        'self.assertEqual(result.stderr, diagnostic + NEWLINE if diagnostic else "", result)',
        "pass",
        Test("test_harness.AssertRun.test_a_run_differing_in_one_respect_fails", "another message"),
    ),
    row(
        "assertRun no longer comparing the status",
        "tests/harness.py",
        "self.assertEqual(result.status, 1 if diagnostic else 0, result)",
        "pass",
        Test("test_harness.AssertRun.test_a_run_differing_in_one_respect_fails", "a status of 2"),
    ),
    row(
        "a failure naming the line after the shorter output's end, not its end",
        "tests/harness.py",
        "if g != w), min(len(got), len(want)))",
        "if g != w), max(len(got), len(want)))",
        Test("test_harness.AssertRun.test_a_failure_names_the_first_differing_answer", "one missing"),
    ),
    row(
        "strict skips not applied",
        "tests/harness.py",
        "if reason in _expected_skips:",
        "if reason:",
        Test("test_harness.StrictSkips.test_under_strict_skips_only_a_declared_skip_is_a_skip"),
    ),
    row(
        "the heap check left out of a run given its own environment",
        "tests/harness.py",
        'popen["env"] = {**popen.get("env", os.environ), **HEAP_CHECK}',
        'popen["env"] = popen.get("env") or {**os.environ, **HEAP_CHECK}',
        Test("test_harness.HeapCheck.test_a_native_run_has_its_heap_checked", "given its own environment"),
    ),
    row(
        "the heap check not loaded",
        "tests/harness.py",
        'popen["env"] = {**popen.get("env", os.environ), **HEAP_CHECK}',
        'popen["env"] = popen.get("env", os.environ)',
        Test("test_harness.HeapCheck.test_a_native_run_has_its_heap_checked"),
    ),
    row(
        "a hung run stopped only after 6 seconds",
        "tests/harness.py",
        "BOUND = 5\n",
        "BOUND = 6\n",
        Test("test_harness.Bound.test_a_program_that_does_not_end_is_stopped_within_the_bound"),
    ),
    row(
        "a run waited for while a process it started holds its output open",
        "tests/harness.py",
        "        thread.join(max(0, deadline - time.monotonic()))\n",
        "        thread.join()\n",
        Test("test_harness.Bound.test_a_program_that_leaves_its_output_held_open_is_stopped_within_the_bound"),
    ),
    row(
        "a run ended by a signal seen as an exit with the signal's number",
        "tests/harness.py",
        "        self.status = status\n",
        "        self.status = abs(status)\n",
        Test("test_harness.Outcomes.test_each_way_a_process_ends_is_seen_as_it_was", "one ended by a signal"),
    ),
    row(
        "a run killed by SIGKILL of its own taken for a hang the bound stopped",
        "tests/harness.py",
        "    return killed.is_set() and proc.returncode == -signal.SIGKILL\n",
        "    return proc.returncode == -signal.SIGKILL\n",
        Test("test_harness.Outcomes.test_each_way_a_process_ends_is_seen_as_it_was", "one killed, not by the bound"),
    ),
    row(
        "a run's input never closed",
        "tests/harness.py",
        "                proc.stdin.close()\n",
        "                pass\n",
        Test(
            "test_harness.Outcomes.test_each_way_a_process_ends_is_seen_as_it_was",
            "one that reads to the end of its input",
        ),
    ),
    row(
        "a conversation's input closed before the program must exit by itself",
        "tests/harness.py",
        "        if _wait(self.proc, self.WAIT):\n",
        "        self.proc.stdin.close()\n        if _wait(self.proc, self.WAIT):\n",
        Test(
            "test_harness.Outcomes.test_a_conversation_fails_on_a_program_that_waits_for_the_end_of_its_input",
            "one that answers, then waits for the end of its input",
        ),
    ),
    # The packages.
    row(
        "the .comment section left in the .deb's program",
        "src/CMakeLists.txt",
        "install_without_comment(program)\n",
        "",
        Test("test_package.Package.test_lintian_finds_nothing"),
    ),
    row(
        "the copyright's licence paragraph cut at its first blank line",
        "cmake/UnixDocs.cmake",
        'string(REPLACE "\\n\\n" "\\n.\\n" text',
        'string(REPLACE "\\n\\n" "\\n\\n" text',
        Test("test_package.Package.test_the_copyright_is_dep5_with_the_licence_text"),
    ),
    row(
        "the installed program written as raw bytes, not an ELF file",
        "src/CMakeLists.txt",
        '--remove-section=.comment "$ENV{DESTDIR}',
        '--remove-section=.comment -O binary "$ENV{DESTDIR}',
        Test("test_package.Package.test_the_debs_program_answers_the_example_as_the_built_one_does"),
    ),
    row(
        "the tarball without the documents",
        "cmake/PackageConfig.cmake",
        "set(CPACK_COMPONENTS_ALL ${CPACK_MIN_REMOVALS_TARBALL_PROGRAM} docs)",
        "set(CPACK_COMPONENTS_ALL ${CPACK_MIN_REMOVALS_TARBALL_PROGRAM})",
        Test("test_package.Package.test_the_tarball_holds_the_debs_files"),
    ),
    row(
        "the packages' programs not stripped",
        "cmake/Packaging.cmake",
        "set(CPACK_STRIP_FILES ON)",
        "set(CPACK_STRIP_FILES OFF)",
        Test("test_package.Package.test_each_program_is_the_built_one_stripped", "the .deb's program"),
    ),
    row(
        "-static-pie dropped",
        "src/CMakeLists.txt",
        "target_link_libraries(min-removals-static PRIVATE ${static_link})",
        "",
        Test(
            "test_package.Package.test_the_debs_program_is_linked_dynamically_the_tarballs_statically",
            "the tarball's program",
        ),
        Test(
            "test_package.Package.test_the_debs_program_is_linked_dynamically_the_tarballs_statically",
            "the tarball's program",
            preset="arm64",
        ),
        Test("test_as_root.AsRoot.test_the_tarballs_program_runs_alone_in_an_empty_root"),
        Test("test_as_root.AsRoot.test_the_tarballs_program_runs_alone_in_an_empty_root", preset="arm64"),
    ),
    row(
        "-D_FORTIFY_SOURCE=1 in place of 2 (arm64)",
        "cmake/Hardening.cmake",
        "-D_FORTIFY_SOURCE=2 -fstack",
        "-D_FORTIFY_SOURCE=1 -fstack",
        Test("test_package.Package.test_main_is_compiled_with_fortify_source", "the tarball's program", preset="arm64"),
    ),
    row(
        "Depends without versions",
        "cmake/Packaging.cmake",
        "set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)",
        'set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6")',
        Test("test_package.Package.test_depends_names_each_needed_library_with_a_least_version", "libc6"),
        Test(
            "test_package.Package.test_depends_names_each_needed_library_with_a_least_version", "libc6", preset="arm64"
        ),
    ),
    row(
        "Depends without libstdc++6",
        "cmake/Packaging.cmake",
        "set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)",
        'set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libgcc-s1 (>= 3.0)")',
        Test(
            "test_package.Package.test_depends_names_each_needed_library_with_a_least_version",
            "libstdc++.so.6",
            from_build=True,
        ),
    ),
    row(
        # Two builds a few seconds apart share a day: only reprotest's time variation sees it.
        "sources without .git packaged with the day of the build",
        "cmake/SourceDate.cmake",
        'set(ask dpkg-parsechangelog -l "${source}/doc/changelog" -S Timestamp)',
        'set(ask date -u -d "today 00:00" +%s)',
        Command(("env", "CI_ONLY=release", "bash", CI, "reproducible"), "reproducible"),
    ),
    row(
        "sources without .git packaged with the clock's time",
        "cmake/SourceDate.cmake",
        'set(ask dpkg-parsechangelog -l "${source}/doc/changelog" -S Timestamp)',
        "set(ask date +%s)",
        Test(
            "test_as_root.AsRoot.test_packages_made_by_a_user_from_the_sources_belong_to_root_and_the_changelog_date",
            "the .deb's files",
        ),
    ),
    # Last of the arm64 rows: the amd64-named .deb it makes stays in the copy's build folder.
    row(
        "the arm64 .deb named amd64 (arm64)",
        "cmake/Packaging.cmake",
        "OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE",
        "OUTPUT_VARIABLE cross_architecture",
        Test("test_package.Architecture.test_each_deb_is_for_the_programs_architecture", preset="arm64"),
    ),
    # The Windows zip.
    row(
        "the zip: batch.txt dropped from its install rules",
        "cmake/WindowsDocs.cmake",
        'zip_document(batch.txt "${PROJECT_SOURCE_DIR}/examples/windows/batch.txt")\n',
        "",
        Test("test_zip.Zip.test_members", preset="windows"),
    ),
    row(
        "the zip: README.txt's folder list without batches\\",
        "doc/README-windows.txt",
        "    batches\\               two more input files",
        "                           two more input files",
        Test("test_zip.Zip.test_folder_list_names_every_member", "batches/week 1.txt", preset="windows"),
    ),
    row(
        "the zip: an input file installed without CR LF",
        "cmake/WindowsDocs.cmake",
        'zip_document("batches/week 2.txt" "${PROJECT_SOURCE_DIR}/examples/windows/batches/week 2.txt")',
        'install(FILES "${PROJECT_SOURCE_DIR}/examples/windows/batches/week 2.txt" DESTINATION batches COMPONENT docs)',
        Test(
            "test_zip.Zip.test_text_files_end_lines_in_cr_lf",
            "min-removals-1.0.0-win64/batches/week 2.txt",
            preset="windows",
            from_build=True,
        ),
    ),
    row(
        "the zip: the manual rendered without the register windows",
        "cmake/WindowsDocs.cmake",
        "-DWINDOWS=ON",
        "-DWINDOWS=OFF",
        Test("test_zip.Zip.test_manual", "the text for Windows", preset="windows"),
    ),
    row(
        "the zip: the manual's footer naming the build's system",
        "cmake/WindowsDocs.cmake",
        '"-DOS=${PROJECT_NAME} ${PROJECT_VERSION}"',
        '"-DOS="',
        Test("test_zip.Zip.test_manual", "the footer", preset="windows"),
    ),
    row(
        "the zip: the .exe's version hard-coded in its .rc",
        "src/version.rc.in",
        'VALUE "ProductVersion", "@PROJECT_VERSION@"',
        'VALUE "ProductVersion", "0.9.0"',
        Test("test_zip.Zip.test_version_information", "ProductVersion", preset="windows"),
    ),
    row(
        "the zip: README.txt's loop writing the answers in the folder, not beside their files",
        "doc/README-windows.txt",
        '> "%~dpnf.answers"',
        '> "%~nf.answers"',
        Test("test_zip.Readme.test_command_prompt_lines", '7: type "batches\\week 1.answers"', preset="windows"),
    ),
    row(
        "the zip: README.txt finishing typed input with Ctrl-Z after the last test case",
        "doc/README-windows.txt",
        "    1 2 5 5\n    0\n",
        "    1 2 5 5\n    ^Z\n    0\n",
        Test(
            "test_zip.Readme.test_command_prompt_lines",
            "each typed line typed where the window shows it",
            preset="windows",
        ),
    ),
    # What users download: notices, and the lines they act on.
    row(
        "docs: the README's status for answers that could not be written, the last cause it names, 2",
        "README.md",
        "memory ran out, or the answers could not\nbe written.",
        "or memory ran out, and 2 when the answers could not\nbe written.",
        Test("test_docs.Readme.test_exit_status", "the answers could not be written"),
    ),
    row(
        "docs: README-windows.txt's exit status for malformed input 2, not 1",
        "doc/README-windows.txt",
        "and 1 when the\ninput was malformed",
        "and 2 when the\ninput was malformed",
        Test("test_docs.WindowsReadme.test_exit_status", "the input was malformed"),
    ),
    row(
        "docs: the manual's highest value said one lower",
        "doc/min-removals.1",
        "\\-2147483648 to 2147483647.",
        "\\-2147483648 to 2147483646.",
        Test("test_docs.Manual.test_the_range_of_a_number_is_the_programs", "one above the highest refused"),
    ),
    row(
        "docs: the README's reason for a reader gone with SIGPIPE ignored cut short",
        "README.md",
        "`Broken pipe`",
        "`Broken`",
        Test("test_docs.Readme.test_a_reader_gone_is_as_the_readme_says", "SIGPIPE ignored"),
    ),
    row(
        "docs: the README's PATH line appending the checkout's build",
        "README.md",
        'export PATH="$PWD/build/release:$PATH"',
        'export PATH="$PATH:$PWD/build/release"',
        Test("test_docs.Readme.test_path_line_puts_the_checkouts_build_first"),
    ),
    row(
        "docs: the README's install naming share/doc, the last folder it names, for the changelog",
        "README.md",
        "and copyright in `share/doc/min-removals`",
        "and copyright in `share/doc`",
        Test("test_docs.Readme.test_install_line_installs_where_the_readme_says"),
    ),
    row(
        "notices (tarball): the last-listed library's notice dropped",
        "cmake/Notices.cmake",
        '"glibc|the GNU C Library|libc.a"\n    "gcc|the GNU C++ Library (libstdc++) and GCC\'s runtime library (libgcc)|libstdc++.a,libgcc.a,libgcc_eh.a")',
        '"glibc|the GNU C Library|libc.a")',
        Test(
            "test_package.Package.test_the_tarball_gives_the_notice_of_each_library_its_program_holds",
            "the GNU C++ Library (libstdc++) and GCC's runtime library (libgcc)",
        ),
        Test(
            "test_package.Package.test_the_tarball_gives_the_notice_of_each_library_its_program_holds",
            "the GNU C++ Library (libstdc++) and GCC's runtime library (libgcc)",
            preset="arm64",
        ),
    ),
    row(
        "notices (tarball): the C library's version named with Debian's revision",
        "cmake/Notices.cmake",
        'string(REGEX REPLACE "-[^-]*$" "" upstream "${upstream}")',
        "",
        Test(
            "test_package.Package.test_the_tarball_gives_the_notice_of_each_library_its_program_holds",
            "the GNU C Library",
        ),
    ),
    row(
        "notices (tarball): the LGPL's text left out",
        "cmake/Notices.cmake",
        'notices_write("${OUTPUT}/LGPL-2.1" "${text}")',
        "",
        Test("test_package.Package.test_the_tarball_says_how_to_relink_with_a_modified_c_library"),
    ),
    row(
        "notices (tarball): the start-up files left out",
        "cmake/Notices.cmake",
        'elseif(magic MATCHES "^(2f2a|[4-5][0-9a-f])")',
        'elseif(NOT magic STREQUAL "213c617263683e0a")',
        Test(
            "test_package.Package.test_the_tarballs_notice_names_every_file_its_programs_link_took",
            "/usr/lib/x86_64-linux-gnu/rcrt1.o",
            from_build=True,
        ),
    ),
    row(
        "relink: the start-up files left to the system's (no -B)",
        "src/CMakeLists.txt",
        'set(glibc_options "-B${MIN_REMOVALS_GLIBC_PREFIX}/lib/" "-L${MIN_REMOVALS_GLIBC_PREFIX}/lib")',
        'set(glibc_options "-L${MIN_REMOVALS_GLIBC_PREFIX}/lib")',
        Test("test_relink.Relink.test_the_link_fails_with_the_prefixs_libc_or_start_files_broken", "start-up files"),
    ),
    row(
        "relink: the prefix named to the static program's check but not to its link",
        "src/CMakeLists.txt",
        "    target_link_options(min-removals-static PRIVATE ${glibc_options})\n",
        "",
        Test("test_relink.Relink.test_the_relinked_program_holds_the_mark_and_answers_the_example"),
        Test("test_relink.Relink.test_the_relinked_program_holds_the_mark_and_answers_the_example", preset="arm64"),
        Test("test_relink.Relink.test_the_relinked_tarballs_notice_names_the_prefixs_libc"),
    ),
    row(
        "relink: the steps give the prefix to every link (CMAKE_EXE_LINKER_FLAGS)",
        "doc/third-party-unix.in",
        "cmake --preset @PRESET@ -DMIN_REMOVALS_GLIBC_PREFIX=/opt/glibc",
        'cmake --preset @PRESET@ -DCMAKE_EXE_LINKER_FLAGS="-B/opt/glibc/lib/ -L/opt/glibc/lib"',
        Test("test_relink.Relink.test_only_the_static_programs_link_is_told_of_the_prefix"),
    ),
    row(
        "relink: a prefix without libc.a let through to the system's",
        "src/CMakeLists.txt",
        'message(FATAL_ERROR "MIN_REMOVALS_GLIBC_PREFIX is',
        'message(WARNING "MIN_REMOVALS_GLIBC_PREFIX is',
        Test("test_relink.Relink.test_a_prefix_without_libc_stops_the_configure"),
    ),
    row(
        "relink: the .deb's program linked statically when a prefix is named",
        "src/CMakeLists.txt",
        "    target_link_options(min-removals-static PRIVATE ${glibc_options})\n",
        "    target_link_options(min-removals-static PRIVATE ${glibc_options})\n"
        "    target_link_options(min-removals PRIVATE ${glibc_options} -static)\n",
        Test("test_relink.Relink.test_the_debs_program_stays_dynamic_and_the_shipped_one"),
    ),
    row(
        "relink: the steps' cpack left out",
        "doc/third-party-unix.in",
        "\n       cpack --preset @PRESET@\n",
        "\n",
        Test("test_relink.Relink.test_the_steps_name_the_prefix_and_build_pack_and_build_the_preset"),
    ),
    row(
        "relink: a relinked notice's C library named by the compiler's Debian package",
        "cmake/Notices.cmake",
        '      set(source "${path} (which no Debian package holds)")',
        '      set(source "${name} (Debian package libc6-dev)")',
        Test("test_relink.Relink.test_the_relinked_tarballs_notice_names_the_prefixs_libc"),
    ),
    row(
        "companion: glibc's .dsc packed without its tarballs",
        "cmake/Companion.cmake",
        'list(JOIN glibc "\\n" text)',
        'list(JOIN dsc "\\n" text)',
        Test("test_package.Companion.test_it_holds_the_glibc_source_package_of_the_library_linked_in"),
    ),
    row(
        "companion: a kept download that is not the .dsc's file packed all the same",
        "cmake/Companion.cmake",
        'not ${want})")\n          return()\n',
        'not ${want})")\n',
        Test("test_package.Companion.test_it_is_the_same_made_from_another_copy_of_the_tree"),
    ),
    row(
        "companion: the build folder of a tree without .git packed as its source",
        "cmake/Companion.cmake",
        'list(FILTER listed EXCLUDE REGEX "^(build|\\\\.git)/")',
        'list(FILTER listed EXCLUDE REGEX "^(\\\\.git)/")',
        Test("test_package.Companion.test_it_is_the_same_made_from_another_copy_of_the_tree"),
    ),
    row(
        "tarball: the notices readable by their owner and group alone",
        "cmake/Notices.cmake",
        "FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ",
        "FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ",
        Test("test_package.Package.test_the_tarball_holds_the_debs_files"),
    ),
    row(
        "tarball README: its command giving the program its input as an argument",
        "doc/README-unix.in",
        "    bin/min-removals < input.txt\n",
        "    bin/min-removals input.txt\n",
        Test("test_package.Package.test_the_tarballs_readme_says_where_each_document_is"),
    ),
    row(
        "companion: the project's tests left out",
        "cmake/Companion.cmake",
        'if(EXISTS "${SOURCE}/${path}" AND NOT IS_DIRECTORY "${SOURCE}/${path}")',
        'if(EXISTS "${SOURCE}/${path}" AND NOT IS_DIRECTORY "${SOURCE}/${path}" AND NOT path MATCHES "^tests/")',
        Test("test_package.Companion.test_it_holds_this_projects_source"),
    ),
    row(
        "companion: a file the build needs left out",
        "cmake/Companion.cmake",
        "  list(SORT files)\n",
        "  list(SORT files)\n  list(REMOVE_ITEM files cmake/Hardening.cmake)\n",
        Test("test_package.Companion.test_the_tarballs_program_builds_again_from_it"),
        Test("test_package.Companion.test_it_holds_this_projects_source"),
    ),
    row(
        # reprotest's builds copy the tree with its files' times: they cannot see it.
        "companion: members dated as on disk",
        "cmake/Companion.cmake",
        '"--mtime=@$ENV{SOURCE_DATE_EPOCH}" ',
        "",
        Test("test_package.Companion.test_it_is_packed_as_the_packages_are"),
        Test("test_package.Companion.test_it_is_the_same_made_from_another_copy_of_the_tree"),
    ),
    row(
        "companion: members dated by the clock",
        "cmake/Companion.cmake",
        '"--mtime=@$ENV{SOURCE_DATE_EPOCH}" ',
        '"--mtime=now" ',
        Test("test_package.Companion.test_it_is_packed_as_the_packages_are"),
        Command(("env", "CI_ONLY=release", "bash", CI, "reproducible"), "reproducible"),
    ),
    row(
        # The tree's files are 0644 or 0755 as git checks them out, and reprotest's copies keep their modes.
        "companion: modes as the umask leaves them",
        "cmake/Companion.cmake",
        " --mode=go-w,a+rX,u+w",
        "",
        Test("test_package.Companion.test_it_is_the_same_made_from_another_copy_of_the_tree"),
    ),
    row(
        "companion: the notice's digest not the companion's sha256",
        "cmake/Notices.cmake",
        'file(SHA256 "${COMPANION}" digest)',
        'file(SHA1 "${COMPANION}" digest)',
        Test("test_package.Companion.test_the_tarballs_notice_names_it_with_its_sha256"),
    ),
    row(
        # The build goes on without the companion (offline): a row that broke it would fail there first.
        "companion: a notice made without it written as if it were there",
        "cmake/Notices.cmake",
        "          [[This tarball was made without its source companion,\n",
        "          [[The source of bin/min-removals is distributed beside this tarball,\n",
        Test("test_package.Package.test_a_notice_made_without_the_companion_says_so"),
    ),
    row(
        "tarball README: the manual named where it is not",
        "doc/README-unix.in",
        "  @CMAKE_INSTALL_MANDIR@/man1/min-removals.1.gz\n",
        "  @CMAKE_INSTALL_MANDIR@/min-removals.1.gz\n",
        Test(
            "test_package.Package.test_the_tarballs_readme_says_where_each_document_is",
            "share/man/min-removals.1.gz",
            from_build=True,
        ),
    ),
    row(
        "tarball copyright: its program said to be Expat alone",
        "cmake/UnixDocs.cmake",
        "License: Expat and third-party\n",
        "License: Expat\n",
        Test("test_package.Package.test_the_tarballs_copyright_says_what_else_its_program_holds"),
    ),
    row(
        "tarball copyright: the notices said to be Expat",
        "cmake/UnixDocs.cmake",
        "Files: ${CMAKE_INSTALL_DOCDIR}/third-party/*\nCopyright: the holders that each file names\nLicense: third-party\n\n",
        "",
        Test(
            "test_package.Package.test_the_tarballs_copyright_says_what_else_its_program_holds",
            "share/doc/min-removals/third-party/README",
        ),
    ),
    row(
        "notices (zip): the last-listed library's notice dropped",
        "cmake/Notices.cmake",
        '"mingw-w64|winpthreads, mingw-w64\'s POSIX threads library|libpthread.a,libwinpthread.a"\n    "gcc|the GNU C++ Library (libstdc++) and GCC\'s runtime library (libgcc)|libstdc++.a,libgcc.a,libgcc_eh.a")',
        '"mingw-w64|winpthreads, mingw-w64\'s POSIX threads library|libpthread.a,libwinpthread.a")',
        Test(
            "test_zip.Zip.test_notices",
            "the GNU C++ Library (libstdc++) and GCC's runtime library (libgcc)",
            preset="windows",
        ),
    ),
    row(
        "notices (zip): an archive the link took (libmingwex.a) left out",
        "cmake/Notices.cmake",
        "  list(REMOVE_DUPLICATES inputs)\n",
        '  list(REMOVE_DUPLICATES inputs)\n  list(FILTER inputs EXCLUDE REGEX "/libmingwex\\\\.a$")\n',
        Test(
            "test_zip.Zip.test_the_notice_names_every_file_the_exes_link_took",
            "/usr/x86_64-w64-mingw32/lib/libmingwex.a",
            preset="windows",
            from_build=True,
        ),
    ),
    row(
        "notices (zip): the rule's check of each file's Debian package left out",
        "tests/test_zip.py",
        "        if linked_by_cross(m[1]) != m[2] or documents.debian_version(m[2]) != m[3]:\n",
        "        if False:\n",
        Test("test_zip.Zip.test_every_change_the_rule_makes_to_the_notice_fails_a_check", preset="windows"),
    ),
    row(
        "notices (zip): the manual pointing to a section README.txt lacks",
        "doc/min-removals.1",
        ".Dq Many input files",
        ".Dq Many files",
        Test("test_zip.Zip.test_the_manuals_pointers_name_sections_of_the_readme", "Many files", preset="windows"),
    ),
    # This table's own check of its rows, before anything is planted.
    row(
        "a row's subtest label renamed in the tables, the row left as it was",
        "tests/cases.py",
        '"a fault on line 100,001"',
        '"a fault on line 100001"',
        Command(
            (*ROWS_CHECK, "a line number's buffer too short"),
            "faults",
            r"^faults: stale row: a line number's buffer too short: no subtest 'a fault on line 100,001' of test_m",
        ),
    ),
    row(
        "a row's text gone from the manual",
        "doc/min-removals.1",
        "$ min-removals < /\n",
        "$ min-removals < /tmp\n",
        Command(
            (*ROWS_CHECK, "a DIAGNOSTICS message without an example"),
            "faults",
            r"^faults: stale row: a DIAGNOSTICS message without an example: its text occurs 0 times in doc/min-r",
        ),
    ),
    row(
        "a row's test renamed",
        "tests/test_harness.py",
        "def test_a_program_that_does_not_end_is_stopped_within_the_bound(",
        "def test_a_program_that_does_not_end_is_stopped(",
        Command(
            (*ROWS_CHECK, "a hung run stopped only after 6 seconds"),
            "faults",
            r"^faults: stale row: a hung run stopped only after 6 seconds: no test test_harness\.Bound\.test_a_pro",
        ),
    ),
]

# Every setting the build promises, dropped from each tested build that has it and added to each that lacks
# it: rows made from the build files as they are (tests/settings.py), each caught by the build's own suite on
# the preset configured alone, in each build the fault reaches.
SETTINGS_TESTS = {
    "compiler": "test_build.Build.test_compiled_as_its_preset_says",
    "hardening": "test_build.Build.test_hardened_as_its_preset_says",
    "static link": "test_build.Build.test_linked_statically_as_its_preset_says",
}
# The suites of what was built and packaged that a setting's fault must fail too, by the fault's description.
SETTINGS_ALSO = {
    "-Wl,-z,now dropped from the hardening": (
        Test("test_package.Package.test_each_program_is_a_pie_with_full_relro", "the .deb's program"),
        Test(
            "test_package.Package.test_each_program_is_a_pie_with_full_relro", "the tarball's program", preset="arm64"
        ),
    ),
    "-fstack-protector-strong dropped from the hardening": (
        Test("test_package.Package.test_main_is_compiled_with_a_stack_canary", "the .deb's program"),
        Test("test_package.Package.test_main_is_compiled_with_a_stack_canary", "the tarball's program", preset="arm64"),
    ),
    "-fstack-clash-protection dropped from the hardening": (
        Test("test_package.Package.test_main_is_compiled_with_stack_clash_protection", "the tarball's program"),
    ),
    "-D_FORTIFY_SOURCE=2 dropped from the hardening": (
        Test("test_package.Package.test_main_is_compiled_with_fortify_source", "the .deb's program"),
    ),
    "-fPIE and -pie dropped from the hardening": (
        Test("test_package.Package.test_hardening_check_passes_the_debs_program"),
    ),
}
# The settings' faults that change nothing a build makes, each with why.
SETTINGS_UNCHANGED = {
    "the static link added to sanitize": "AddressSanitizer's runtime cannot be linked statically: the configure "
    "finds that it cannot link so, says so and makes no static program, as where the static libraries are missing",
    "-fPIE and -pie added to windows": "a Windows program is relocatable as it is: CMake gives "
    "MinGW-w64's compiler and linker no flag for it",
}
try:
    SETTINGS = settings_faults(ROOT)
except ValueError as error:
    sys.exit(f"faults: {error}")
ROWS += [
    Row(
        f"settings: {f.what}",
        f.changes,
        (
            *(Configured(SETTINGS_TESTS[f.promise], preset, f.setting) for preset in f.presets),
            *SETTINGS_ALSO.get(f.what, ()),
        ),
    )
    for f in SETTINGS
    if f.what not in SETTINGS_UNCHANGED
]


def run(args, **kw):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace", **kw)


# What a build's configuration reads: a change to the presets is configured afresh before its check (Ninja
# configures again by itself where another of these changed).
CONFIGURED = ("CMakePresets.json",)
# What cpack and the source companion's step make in a build folder.
PACKAGES = (".deb", ".tar.gz", ".zip", "-source.tar")
CMAKE_FILES = ("CMakeLists.txt", ".cmake", *CONFIGURED)


class Copy:
    """The sources the rows are planted in, with one build per preset, configured once and built again as rows
    change the sources (Ninja configures again where a CMake file changed); configured afresh once while the
    presets are changed, and once they are back, so that a variable a preset no longer sets is gone too.

    By default the sources are copied into a folder of their own; in place, the rows are planted in this tree and
    checked in its own builds, which CI's earlier phases have made, and every file is written back as it was."""

    def __init__(self, folder, in_place=False):
        self.top = ROOT if in_place else os.path.join(folder, "sources")
        self.configured_alone = os.path.join(folder, "configured")  # a Configured check's builds, by preset
        if not in_place:
            shutil.copytree(ROOT, self.top, symlinks=True, ignore=lambda folder, names: ["build"] * (folder == ROOT))
        # While a row's presets are planted, when each build was last configured as the row began; otherwise None.
        self.planted, self.stale = None, set()
        # The fixtures of a preset's suites (under Wine, its prefix and server) start before the first check in its
        # build and end after the copy's last one: the fixtures that end them, by preset.
        self.cleanups = {}
        # The sources change with every row; packages are made again where they have changed since the last ones.
        self.generation, self.packaged = 0, {}

    def must(self, args, why):
        done = run(args, cwd=self.top)
        if done.returncode != 0:
            raise RuntimeError(f"{' '.join(args)} failed ({why}):\n{done.stdout[-3000:]}")

    def build(self, preset, packages, whole=True):
        """Builds the preset (or, not `whole`, what the program's suites run), and packages it where asked."""
        planted = self.planted is not None
        # With a row's presets, a build is configured afresh unless it has been since the row began.
        fresh = self.configured().get(preset) == self.planted.get(preset) if planted else preset in self.stale
        if fresh or not os.path.exists(os.path.join(self.top, "build", preset, "CMakeCache.txt")):
            self.must(["cmake", "--preset", preset, *(["--fresh"] if fresh else [])], "configure")
            if not planted:
                self.stale.discard(preset)  # those configured with a row's presets: check_row
        targets = [] if whole else ["--target", "min-removals", "reference"]
        self.must(["cmake", "--build", "--preset", preset, *targets], "build")
        if packages and self.packaged.get(preset) != self.generation:
            # Those of an earlier row (a package named otherwise, say) would be read as this one's.
            for made in glob.glob(os.path.join(self.top, "build", preset, "min-removals*.*")):
                if made.endswith(PACKAGES):
                    os.remove(made)
            # The tarball's source companion, where the preset has that step, before the tarball that names it.
            with open(os.path.join(self.top, "CMakePresets.json")) as f:
                steps = {p["name"] for p in json.load(f)["buildPresets"]}
            if f"{preset}-companion" in steps:
                self.must(["cmake", "--build", "--preset", f"{preset}-companion"], "the source companion")
            self.must(["cpack", "--preset", preset], "cpack")
            self.packaged[preset] = self.generation

    def clean(self):
        """Takes away what every build in the tree made, packages too, now that the sources are as they were: a
        program built with a row's fault must not be tested, installed or packaged as the sources' own. A build
        last configured with a row's presets is configured again from the presets as they are."""
        for preset in sorted(self.stale):
            self.must(["cmake", "--preset", preset, "--fresh"], "configure as the presets are")
        self.stale.clear()
        for preset in self.configured():
            build = os.path.join(self.top, "build", preset)
            self.must(["cmake", "--build", build, "--target", "clean"], "clean")
            for made in glob.glob(os.path.join(build, "min-removals*.*")):
                if made.endswith(PACKAGES):
                    os.remove(made)

    def suite(self, preset, test_id, build=None):
        """The command, environment, folder and labels with which CTest runs the suite of a test (in the preset's
        build, or in the folder `build`)."""
        suite = test_id.split(".")[0].removeprefix("test_")
        listed = run(
            ["ctest", "--test-dir", build or f"build/{preset}", "-R", f"^{suite}$", "--show-only=json-v1"],
            cwd=self.top,
        )
        # CTest lists the tests of the suite's fixtures too (under Wine, its prefix and server): by kind.
        tests = json.loads(listed.stdout)["tests"]
        (test,) = [t for t in tests if t["name"] == suite]
        fixtures = {
            kind: [t["name"] for t in tests if any(p["name"] == f"FIXTURES_{kind}" for p in t["properties"])]
            for kind in ("SETUP", "CLEANUP")
        }
        properties = {p["name"]: p["value"] for p in test["properties"]}
        env = dict(os.environ, **dict(v.split("=", 1) for v in properties["ENVIRONMENT"]))
        return test["command"][:3], env, properties["WORKING_DIRECTORY"], properties.get("LABELS", []), fixtures

    def fixtures(self, preset, names, why):
        if names:
            self.must(["ctest", "--test-dir", f"build/{preset}", "-R", f"^({'|'.join(names)})$"], why)

    def end_fixtures(self):
        """Ends every preset's fixtures, each even where another's ending failed."""
        cleanups, self.cleanups, failures = self.cleanups, {}, []
        for preset, names in cleanups.items():
            try:
                self.fixtures(preset, names, "the suites' fixtures, ended")
            except RuntimeError as error:
                failures.append(error)
        if failures:
            raise failures[0]

    def configured(self) -> dict[str, int]:
        """When each build of the copy was last configured, by preset."""
        caches = glob.glob(os.path.join(self.top, "build", "*", "CMakeCache.txt"))
        return {os.path.basename(os.path.dirname(c)): os.stat(c).st_mtime_ns for c in caches}

    def failed(self, check) -> tuple[bool, str]:
        """Builds what the check needs and runs it; returns whether it failed (as it says, where it says how),
        and what it said."""
        if isinstance(check, Command):
            done = run(list(check.argv), cwd=self.top)
            seen = check.says is None or re.search(check.says, done.stdout, re.M) is not None
            return done.returncode != 0 and seen, done.stdout
        if isinstance(check, Configured):
            return self.failed_configured_alone(check)
        self.build(check.preset, packages=False, whole=False)
        command, env, cwd, labels, fixtures = self.suite(check.preset, check.id)
        # The suites of the build itself and of what was built from it need all of it.
        if labels or check.id.startswith("test_build."):
            self.build(check.preset, packages=bool({"package", "root"} & set(labels)))
        if check.preset not in self.cleanups:
            self.fixtures(check.preset, fixtures["SETUP"], "the suite's fixtures")
            self.cleanups[check.preset] = fixtures["CLEANUP"]
        name = check.id.rsplit(".", 1)[1]
        where = rf" \[{re.escape(check.label)}\]" if check.label else ""
        pattern = re.compile(rf"^(FAIL|ERROR): {name} \({re.escape(check.id)}\){where}", re.M)
        # First stopping at the first failing subtest (-f), which is often the one named; where another failed
        # first, the test runs again whole, to see whether the named one fails too.
        done = run([*command, "-f", "-v", check.id], env=env, cwd=cwd)
        if done.returncode != 0 and not pattern.search(done.stdout):
            done = run([*command, "-v", check.id], env=env, cwd=cwd)
        return pattern.search(done.stdout) is not None, done.stdout

    def failed_configured_alone(self, check) -> tuple[bool, str]:
        # Named for the preset, as the suite reads it from the folder's name.
        build = os.path.join(self.configured_alone, check.preset)
        shutil.rmtree(build, ignore_errors=True)
        done = run(["cmake", "--preset", check.preset, "-B", build], cwd=self.top)
        if done.returncode != 0:
            named = bool(check.setting) and check.setting in done.stdout
            return named, f"{done.stdout}\nthe configure failed, {'' if named else 'not '}naming {check.setting!r}"
        command, env, cwd, _, _ = self.suite(check.preset, check.id, build)
        env["MIN_REMOVALS_REFERENCE"] = ""  # not built, and the harness would compare the program with it
        name = check.id.rsplit(".", 1)[1]
        pattern = re.compile(rf"^(FAIL|ERROR): {name} \({re.escape(check.id)}\)", re.M)
        done = run([*command, "-v", check.id], env=env, cwd=cwd)
        return pattern.search(done.stdout) is not None, done.stdout


def passed_in_this_run(check, phases: set[str]) -> bool:
    """Whether this CI run has already shown the check passing on the sources as they are: a command by the
    phase it belongs to, a test by its build's JUnit files (its suite passed, and the test itself ran)."""
    if isinstance(check, Command):
        return check.phase in phases
    # A test of a build configured alone has run in the preset's own build, configured alike.
    if "builds" not in phases:
        return False
    build = os.path.join(ROOT, "build", check.preset)
    suite = check.id.split(".")[0].removeprefix("test_")
    outputs = [output for name, _, output in runs(build) if name == suite]
    name = check.id.rsplit(".", 1)[1]
    ran = re.compile(rf"^{name} \({re.escape(check.id)}\)(\n.*)?? \.\.\. ok$", re.M)
    return verdicts(build).get(suite) == "" and any(ran.search(o) for o in outputs)


class Stale(Exception):
    """A row that no longer fits the sources: what of it is missing."""


def plant(copy, changes, originals):
    """Plants the changes, keeping in `originals` what to write back, even of those planted before one fails."""
    for path, text, becomes in changes:
        full = os.path.join(copy.top, path)
        if path not in originals:
            with open(full) as f:
                originals[path] = f.read()
        with open(full) as f:
            content = f.read()
        found = occurrences(content, text)
        if len(found) != 1:
            raise Stale(f"its text occurs {len(found)} times in {path}, not once: {text[:100]!r}")
        with open(full, "w") as f:
            f.write(replaced(content, found[0], becomes))
    copy.generation += 1


def tracked_texts() -> dict[str, str]:
    """The text of every file git tracks but this table, where a subtest's label may come from: a test's module,
    the tables, a document it reads; and the manual page as text (for Windows too), as the tests read it."""
    listed = subprocess.run(
        ["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
        cwd=ROOT,
        capture_output=True,
        text=True,
        check=True,
    )
    texts = {}
    for path in listed.stdout.split("\0"):
        if path and path != "tests/faults.py" and os.path.isfile(os.path.join(ROOT, path)):
            with open(os.path.join(ROOT, path), errors="replace") as f:
                texts[path] = f.read()
    with tempfile.TemporaryDirectory() as scratch:
        for windows in ("OFF", "ON"):
            output = os.path.join(scratch, f"manual-{windows}.txt")
            script = os.path.join(ROOT, "cmake", "ManualText.cmake")
            done = run(["cmake", f"-DOUTPUT={output}", f"-DWINDOWS={windows}", "-DWIDTH=500", "-P", script])
            if done.returncode != 0:
                raise RuntimeError(f"the manual could not be rendered as text:\n{done.stdout[-2000:]}")
            with open(output) as f:
                texts[f"the manual as text (WINDOWS={windows})"] = f.read()
    return texts


def computed_labels(module: ast.Module) -> list[re.Pattern]:
    """The labels a module's subtests compute (an f-string given to subTest), each as a pattern: its literal parts
    as they are, each value put in as at least one character."""
    patterns = []
    for node in ast.walk(module):
        if isinstance(node, ast.Call) and getattr(node.func, "attr", None) == "subTest" and node.args:
            label = node.args[0]
            if isinstance(label, ast.JoinedStr):
                parts = [re.escape(v.value) if isinstance(v, ast.Constant) else ".+" for v in label.values]
                patterns.append(re.compile("".join(parts), re.S))
    return patterns


def defines(module: ast.Module, cls: str, method: str) -> bool:
    """Whether the module defines the class with the method, itself or in a class of the module it derives from."""
    classes = {node.name: node for node in module.body if isinstance(node, ast.ClassDef)}
    while cls in classes:
        body = classes[cls].body
        if any(isinstance(node, ast.FunctionDef) and node.name == method for node in body):
            return True
        bases = [base.id for base in classes[cls].bases if isinstance(base, ast.Name)]
        cls = bases[0] if bases else None
    return False


def stale(r, texts: dict[str, str]) -> list[str]:
    """What the row names that the sources no longer have: a change's text not there exactly once, a test that is
    not defined, a subtest's label that neither the test's module computes nor any file holds."""
    missing = []
    for path, text, _ in r.changes:
        content = texts.get(path)
        if content is None and os.path.isfile(os.path.join(ROOT, path)):
            with open(os.path.join(ROOT, path), errors="replace") as f:
                content = f.read()
        if content is None:
            missing.append(f"no file {path}")
        elif len(found := occurrences(content, text)) != 1:
            missing.append(f"its text occurs {len(found)} times in {path}, not once: {text[:100]!r}")
    for check in r.checks:
        if not isinstance(check, (Test, Configured)):
            continue
        module_name, cls, method = check.id.split(".")
        source = texts.get(f"tests/{module_name}.py")
        if source is None:
            missing.append(f"no suite tests/{module_name}.py for {check.id}")
            continue
        module = ast.parse(source)
        if not defines(module, cls, method):
            missing.append(f"no test {check.id}")
        elif isinstance(check, Test) and check.label is not None and not check.from_build:
            # A label may come from the fault itself (a section the planted text names, say).
            planted = [becomes for _, _, becomes in r.changes]
            held = any(check.label in text for text in [*texts.values(), *planted])
            if not held and not any(p.fullmatch(check.label) for p in computed_labels(module)):
                missing.append(f"no subtest {check.label!r} of {check.id} in its module or any file it may read")
    return missing


def restore(copy, originals):
    for path, content in originals.items():
        with open(os.path.join(copy.top, path), "w") as f:
            f.write(content)
    copy.generation += 1


def by_build(rows):
    """The rows in the order that builds least. A row's fault is built, and once it is written back, the sources as
    they are are built again for the next row that needs them: so first the rows that change nothing a build
    compiles, then those that change CMake's files or other sources, then the program's own; within a kind, those
    whose first check is in one preset's build together, in the table's order. A lane that takes rows from the end
    meets them in the reverse order, and so also builds the sources as they are again only once."""
    presets = list(dict.fromkeys(c.preset for r in rows for c in r.checks if isinstance(c, Test)))

    def kind(r):
        paths = [path for path, _, _ in r.changes]
        if MAIN in paths:
            return 2
        return int(any(path.endswith(CMAKE_FILES) or path.startswith("src/") for path in paths))

    def preset(r):
        return next((presets.index(c.preset) for c in r.checks if isinstance(c, Test)), len(presets))

    return sorted(rows, key=lambda r: (kind(r), preset(r)))


def check_row(copy, r) -> bool:
    """Plants the row in the copy and runs its checks; says what came of it and returns whether all failed."""
    started = time.monotonic()
    originals, missed = {}, []
    try:
        try:
            plant(copy, r.changes, originals)
        except Stale as error:
            # Not a catch: the row no longer plants anything.
            print(f"faults: stale row: {r.what}: {error}", file=sys.stderr, flush=True)
            return False
        copy.planted = copy.configured() if any(path in CONFIGURED for path in originals) else None
        try:
            for check in r.checks:
                failed, said = copy.failed(check)
                if not failed:
                    missed.append((check, said))
        except RuntimeError as error:
            missed.append((check, str(error)))
    finally:
        restore(copy, originals)
        if copy.planted is not None:
            # A check that configures a build itself (the campaign, say) configured it with the row's presets too.
            copy.stale.update(p for p, when in copy.configured().items() if copy.planted.get(p) != when)
        copy.planted = None
    for check, said in missed:
        print(f"faults: {r.what}: {check} did not fail:\n{said[-2000:]}", file=sys.stderr, flush=True)
    if not missed:
        last = [line for line in said.splitlines() if line.strip()][-1:] or [""]
        took = time.monotonic() - started
        print(f"faults: {r.what}: {len(r.checks)} check(s) failed ({took:.0f} s): {last[0][:300]}", flush=True)
    return not missed


# A lane beside the tree's is worth its builds where there are at least this many rows for each.
ROWS_A_LANE = 12
# The phases a copy of the sources runs as well as the tree: they make no build that a first run would cost.
FREE_PHASES = ("lint", "no_python", "reproducible")
# The build each other phase makes, which a copy of the sources makes anew to run it.
PHASE_BUILDS = {"builds": "ci", "bench": "bench", "fuzz": "fuzz"}


def builds_needed(r) -> set[str]:
    """The presets whose builds the row's checks run in (a build configured alone is made anew by its check)."""
    return {
        c.preset if isinstance(c, Test) else PHASE_BUILDS.get(c.phase) if isinstance(c, Command) else None
        for c in r.checks
    } - {None}


def lanes(copy, rows, scratch, count: int) -> list[str]:
    """Checks the rows in up to `count` lanes, as many as the rows that may go beside the tree's lane allow, and
    returns those not caught. A lane beside it is a copy of the sources with builds of its own, which it makes as
    its rows need them: with two lanes, it takes only the rows that need no build but the release preset's; with
    more, there are processors to spare for other builds too, and it takes any row (but the suite that needs a
    user of its own), one that needs only the builds it has made where there is one. Those lanes take rows from
    the end; the tree's lane takes the rest first, then rows from the front."""
    spare = count > 2

    def beside(r) -> bool:
        if any(isinstance(c, Test) and c.id.startswith("test_as_root.") for c in r.checks):
            return False
        return spare or all(
            c.phase in FREE_PHASES if isinstance(c, Command) else isinstance(c, Configured) or c.preset == "release"
            for c in r.checks
        )

    shared = [r for r in rows if beside(r)]
    alone = [r for r in rows if r not in shared]
    # Copied before the tree's lane plants anything in the sources.
    besides = [Copy(os.path.join(scratch, f"lane-{n}")) for n in range(1, min(count, 1 + len(shared) // ROWS_A_LANE))]
    if not besides:
        alone, shared = rows, []
    made = {tree: set() for tree in besides}  # the builds each lane beside has made
    lock, stopping, survivors = threading.Lock(), threading.Event(), []

    def take(tree):
        with lock:
            if tree is copy:
                return alone.pop(0) if alone else shared.pop(0) if shared else None
            if not shared:
                return None
            ready = [r for r in reversed(shared) if builds_needed(r) <= made[tree]]
            r = ready[0] if ready else shared[-1]
            shared.remove(r)
            made[tree].update(builds_needed(r))
            return r

    def lane(tree):
        try:
            while not stopping.is_set():
                r = take(tree)
                if r is None:
                    return
                if not check_row(tree, r):
                    with lock:
                        survivors.append(r.what)
        finally:
            tree.end_fixtures()

    with ThreadPoolExecutor(1 + len(besides)) as pool:
        try:
            running = [pool.submit(lane, tree) for tree in [copy, *besides]]
            # A lane that fails stops the others at their next row.
            wait(running, return_when=FIRST_EXCEPTION)
            stopping.set()
            for future in running:
                future.result()
        finally:
            stopping.set()  # ended from outside: each lane writes its row back and stops
    return survivors


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--only", help="run the rows whose description holds this text")
    parser.add_argument("--list", action="store_true", help="list the rows and their checks")
    parser.add_argument(
        "--in-place",
        action="store_true",
        help="plant the rows in this tree and check them in its builds, not in a copy (CI, on a fresh clone)",
    )
    parser.add_argument(
        "--passed",
        metavar="FILE",
        help="the phases of .ci/run that this run has passed, one a line: the checks they show passing (and the "
        "tests their builds' JUnit files show passing) are not run again on the sources as they are",
    )
    parser.add_argument(
        "--lanes",
        type=int,
        default=max(2, len(os.sched_getaffinity(0))),
        help="how many rows to check at a time, at most (default: as many as the processors it may run on, and 2 at "
        "least)",
    )
    parser.add_argument(
        "--rows", action="store_true", help="only check that each row fits the sources (its text, test and subtest)"
    )
    args = parser.parse_args()
    # The rule's rows hold the build's settings only if it made every one the build suite promises.
    named = {f.what for f in SETTINGS}
    for what in [*SETTINGS_ALSO, *SETTINGS_UNCHANGED]:
        if what not in named:
            sys.exit(f"faults: {what!r} names no fault the settings make (tests/settings.py)")
    unmade = settings_unmade(ROOT, SETTINGS)
    if unmade:
        sys.exit(f"faults: the settings make no fault {', '.join(map(repr, unmade))} (tests/settings.py)")
    rows = [r for r in ROWS if args.only is None or args.only in r.what]
    if args.list:
        for r in rows:
            print(f"{r.what}: {', '.join(p for p, _, _ in r.changes)} -> {'; '.join(map(str, r.checks))}")
        return 0
    if not rows:
        sys.exit(f"faults: no row's description holds {args.only!r}")
    twice = [c for c in dict.fromkeys(r.changes for r in ROWS) if sum(r.changes == c for r in ROWS) > 1]
    if twice:
        sys.exit(f"faults: rows plant the same change; make them one row naming every check: {twice}")
    # A row that no longer fits the sources would plant nothing, or check a test that is not there: said before
    # anything is planted, one line a row, and never counted as a catch.
    texts = tracked_texts()
    stale_rows = [(r.what, missing) for r in rows if (missing := stale(r, texts))]
    for what, missing in stale_rows:
        print(f"faults: stale row: {what}: {'; '.join(missing)}", file=sys.stderr)
    if stale_rows or args.rows:
        if not stale_rows:
            print(f"faults: the {len(rows)} rows fit the sources")
        return int(bool(stale_rows))
    # Ended from outside, the rows' files are written back as they were all the same (finally, below).
    signal.signal(signal.SIGTERM, lambda number, frame: sys.exit(128 + number))
    phases = set()
    if args.passed:
        with open(args.passed) as f:
            phases = set(f.read().split())
    with tempfile.TemporaryDirectory() as scratch:
        copy = Copy(scratch, args.in_place)
        checks = list(dict.fromkeys(c for r in rows for c in r.checks))
        shown = [c for c in checks if passed_in_this_run(c, phases)]
        try:
            for check in checks:
                if check in shown:
                    continue
                failed, said = copy.failed(check)
                if failed:
                    sys.exit(f"faults: {check} fails on the sources as they are:\n{said[-3000:]}")
        finally:
            copy.end_fixtures()
        print(
            f"faults: the {len(checks)} checks pass on the sources as they are ({len(shown)} shown by this run)",
            flush=True,
        )
        try:
            survivors = lanes(copy, by_build(rows), scratch, args.lanes)
        finally:
            if args.in_place:
                copy.clean()
    if survivors:
        sys.exit(f"faults: {len(survivors)} of {len(rows)} not caught by their checks: {', '.join(survivors)}")
    print(f"faults: all {len(rows)} caught by the checks written for them")
    return 0


if __name__ == "__main__":
    sys.exit(main())
