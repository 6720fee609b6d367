"""CI's reading of the test runs (tests/verdicts.py) held to what it promises, on stand-in suites run by CTest
itself: a suite passes only where it ran, saw no failure, had strict skips in force and ended with unittest's
OK, whatever test property tells CTest otherwise. These start no min-removals."""

import os
import subprocess
import sys
import glob
import tempfile
import unittest

from harness import ProgramTest
from verdicts import TESTS, every_suite, verdicts

STRICT = 'import sys; print("harness: strict skips in force", file=sys.stderr)\n'
PASSING = "import unittest\nclass T(unittest.TestCase):\n    def test_it(self):\n        pass\n"
FAILING = "import unittest\nclass T(unittest.TestCase):\n    def test_it(self):\n        self.fail('wrong')\n"
SKIPPING = PASSING + "    @unittest.skip('not here')\n    def test_other(self):\n        pass\n"
# A module that fails where the environment says so: one suite, two runs, two verdicts.
FAILING_WHERE_TOLD = (
    "import os, unittest\nclass T(unittest.TestCase):\n    def test_it(self):\n"
    "        self.assertNotIn('STANDIN_FAIL', os.environ)\n"
)
# What follows unittest's verdict can still fail the run: the interpreter's exit, say.
EXITING_WITH_1 = "import atexit, os\natexit.register(lambda: os._exit(1))\n"
# A second run after the first one's verdict: one command running two modules, say.
RUNNING_ON = (
    "import atexit, sys\n"
    "atexit.register(lambda: print('Ran 1 test in 0.001s\\n\\nFAILED (failures=1)', file=sys.stderr))\n"
)
# unittest's other outcomes (its documentation's list): each is no pass, though some end in "OK (...)", since CI
# promises that every test of a suite ran and passed.
KNOWN_FAILURE = "    @unittest.expectedFailure\n    def test_known(self):\n        self.fail('known')\n"
EXPECTED_FAILURE = PASSING + KNOWN_FAILURE
UNEXPECTED_SUCCESS = PASSING + "    @unittest.expectedFailure\n    def test_known(self):\n        pass\n"
ERROR = PASSING + "    def test_broken(self):\n        raise KeyError('broken')\n"
# A suite that passes and then does not end: CTest's timeout stops it.
HANGING_AFTER = "import atexit, time\natexit.register(lambda: time.sleep(30))\n"
# A module whose tests are not collected: unittest finds none, and on Python 3.11 says "Ran 0 tests" and OK.
EMPTY = "import unittest\nclass T(unittest.TestCase):\n    def check_it(self):\n        pass\n"

# Why a suite does not pass, as tests/verdicts.py says it ('' where it passes).
FAIL, NOTRUN, DISABLED = ("CTest's status " + repr(status) for status in ("fail", "notrun", "disabled"))
NOT_OK, NOT_STRICT = "unittest's verdict is not OK", "strict skips were not in force"
# (what, the suite's module, the properties CTest is given, why the verdict is no pass)
SUITES = [
    ("a suite that passes", STRICT + PASSING, "", ""),
    ("a suite with a test skipped", STRICT + SKIPPING, "", ""),
    ("a failing suite", STRICT + FAILING, "", FAIL),
    ("a failing suite that CTest takes as skipped", STRICT + FAILING, "SKIP_RETURN_CODE 1", NOTRUN),
    ("a failing suite that CTest passes on its output", STRICT + FAILING, 'PASS_REGULAR_EXPRESSION "Ran"', NOT_OK),
    ("a failing suite that CTest expects to fail", STRICT + FAILING, "WILL_FAIL ON", NOT_OK),
    ("a passing suite without strict skips", PASSING, "", NOT_STRICT),
    (
        "a suite that says OK and then runs on to fail",
        STRICT + PASSING + RUNNING_ON,
        'PASS_REGULAR_EXPRESSION "Ran"',
        NOT_OK,
    ),
    ("a suite that says OK and then exits with a failure", STRICT + PASSING + EXITING_WITH_1, "", FAIL),
    ("a suite whose tests are not collected", STRICT + EMPTY, "", NOT_OK),
    # unittest's other outcomes, each judged by its own word where CTest's says nothing against it.
    ("a suite with an expected failure", STRICT + EXPECTED_FAILURE, "", NOT_OK),
    ("a suite with a test skipped and an expected failure", STRICT + SKIPPING + KNOWN_FAILURE, "", NOT_OK),
    ("a suite with an unexpected success", STRICT + UNEXPECTED_SUCCESS, "", FAIL),
    (
        "a suite with an unexpected success that CTest expects to fail",
        STRICT + UNEXPECTED_SUCCESS,
        "WILL_FAIL ON",
        NOT_OK,
    ),
    ("a suite with an error", STRICT + ERROR, "", FAIL),
    ("a suite with an error that CTest expects to fail", STRICT + ERROR, "WILL_FAIL ON", NOT_OK),
    # CTest's own outcomes but a pass, for a suite that passes.
    ("a passing suite that outlasts CTest's timeout", STRICT + PASSING + HANGING_AFTER, "TIMEOUT 1", FAIL),
    (
        "a passing suite that CTest does not run, a file it needs missing",
        STRICT + PASSING,
        "REQUIRED_FILES /no/such",
        NOTRUN,
    ),
    ("a passing suite disabled in CTest", STRICT + PASSING, "DISABLED ON", DISABLED),
    ("a passing suite that CTest takes as skipped", STRICT + PASSING, 'SKIP_REGULAR_EXPRESSION "OK"', NOTRUN),
    ("a suite failing where told", STRICT + FAILING_WHERE_TOLD, "", ""),
]


class StandIns(ProgramTest):
    """A CMake project of stand-in suites, each (its CTest name, its module, its CTest properties), configured once
    for the class and run by CTest into JUnit files as a build's test presets run the suites."""

    @classmethod
    def stand_ins(cls) -> list[tuple[str, str, str]]:
        raise NotImplementedError

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        source, cls.build = (os.path.join(cls.scratch.name, d) for d in ("source", "build"))
        os.makedirs(source)
        lists = ["cmake_minimum_required(VERSION 3.25)", "project(standins NONE)", "enable_testing()"]
        for name, module, properties in cls.stand_ins():
            with open(os.path.join(source, f"standin_{name}.py"), "w") as f:
                f.write(module)
            lists.append(f'add_test(NAME {name} COMMAND "{sys.executable}" -m unittest -v standin_{name})')
            lists.append(f'set_tests_properties({name} PROPERTIES WORKING_DIRECTORY "{source}" {properties})')
        with open(os.path.join(source, "CMakeLists.txt"), "w") as f:
            f.write("\n".join(lists) + "\n")
        subprocess.run(["cmake", "-S", source, "-B", cls.build], check=True, capture_output=True)

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def ctest(self, junit, *args, env=None) -> subprocess.CompletedProcess:
        return subprocess.run(
            ["ctest", "--test-dir", self.build, "--output-junit", junit, "--test-output-size-passed", "100000", *args],
            capture_output=True,
            env=env,
        )

    def setUp(self):
        for old in glob.glob(os.path.join(self.build, "junit-*.xml")):
            os.remove(old)


class Verdicts(StandIns):
    @classmethod
    def stand_ins(cls):
        return [(f"suite{number}", module, properties) for number, (_, module, properties, _) in enumerate(SUITES)]

    def test_a_suite_passes_only_where_it_ran_and_said_ok(self):
        self.ctest("junit-all.xml")
        found = verdicts(self.build)
        for number, (what, _, _, why) in enumerate(SUITES):
            with self.subTest(what):
                self.assertEqual(found.get(f"suite{number}"), why)

    def test_a_suite_run_twice_passes_only_if_it_passed_both_times(self):
        # The same suite in two JUnit files (two test presets of one build), failing in either one.
        told = f"^suite{len(SUITES) - 1}$"
        for failing in ("junit-1.xml", "junit-2.xml"):
            with self.subTest(f"failing in {failing}"):
                self.setUp()
                for junit in ("junit-1.xml", "junit-2.xml"):
                    env = dict(os.environ, STANDIN_FAIL="1") if junit == failing else None
                    self.ctest(junit, "-R", told, env=env)
                self.assertNotEqual(verdicts(self.build)[f"suite{len(SUITES) - 1}"], "")


class EverySuite(StandIns):
    """The command that CI runs on each build: every suite of this folder ran there and passed, but those named as
    need not have; on passing stand-ins named as this folder's suites are."""

    @classmethod
    def stand_ins(cls):
        return [(suite, STRICT + PASSING, "") for suite in every_suite()]

    def verdict(self, *args):
        command = [sys.executable, os.path.join(TESTS, "verdicts.py"), self.build, *args]
        done = subprocess.run(command, capture_output=True, text=True)
        return done.stdout, done.stderr, done.returncode

    def test_a_suite_that_did_not_run_fails_the_build_unless_named(self):
        # The first suite and the last left out in turn, each the only one.
        suites = every_suite()
        for which, left_out in (("the first suite", suites[0]), ("the last suite", suites[-1])):
            with self.subTest(which):
                self.setUp()
                self.assertEqual(self.ctest("junit-all.xml", "-E", f"^{left_out}$").returncode, 0)
                said = f"verdicts: {self.build}: {left_out} did not pass: it did not run\n"
                self.assertEqual(self.verdict(), ("", said, 1))
                said = f"verdicts: {self.build}: every suite ran and passed, but {[left_out]}\n"
                self.assertEqual(self.verdict(left_out), (said, "", 0))


if __name__ == "__main__":
    unittest.main()
