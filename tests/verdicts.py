"""Every suite ran and passed in a build's test runs, by CTest's word and by its own: read from the JUnit
files the test presets write (build/<preset>/junit-*.xml). A suite passed when CTest ran it and saw no
failure, and its own output says that strict skips were in force in it and ends with unittest's verdict
OK; CTest alone would record a failing suite as passed under a test property such as WILL_FAIL or
SKIP_RETURN_CODE. CI promises that every test of a suite ran and passed, so OK with skips (which strict
skips hold to those declared) passes, and OK with expected failures, or with anything else, does not.

Usage: python3 tests/verdicts.py <build folder> [suite that need not have run there...]
       python3 tests/verdicts.py <build folder> --only <suite that must have run there...>"""

import glob
import os
import re
import sys
import xml.etree.ElementTree as ET

TESTS = os.path.dirname(os.path.abspath(__file__))


def runs(build: str) -> list[tuple[str, str, str]]:
    """Each run of a suite that the build's JUnit files record: its name, CTest's status and its output."""
    return [
        (case.get("name"), case.get("status"), case.findtext("system-out") or "")
        for path in sorted(glob.glob(os.path.join(build, "junit-*.xml")))
        for case in ET.parse(path).getroot().iter("testcase")
    ]


def verdicts(build: str) -> dict[str, str]:
    """Each suite that CTest ran in the build, and why it did not pass ('' where it passed)."""
    found = {}
    for name, status, output in runs(build):
        why = ""
        if status != "run":  # CTest's word for a test that ran and passed
            why = f"CTest's status {status!r}"
        elif "harness: strict skips in force\n" not in output:
            why = "strict skips were not in force"
        elif not re.search(r"^Ran [1-9][0-9]* tests? in .*\n\n(OK|OK \(skipped=[0-9]+\))\n\Z", output, re.M):
            why = "unittest's verdict is not OK"
        # A suite run by two test presets passed only if it passed in both.
        found[name] = found.get(name) or why
    return found


def every_suite() -> list[str]:
    """The suites of this folder by their CTest names, in order: each test_*.py's name without test_ and .py."""
    return sorted(re.sub(r"^test_(.*)\.py$", r"\1", os.path.basename(f)) for f in glob.glob(f"{TESTS}/test_*.py"))


def main():
    build, *named = sys.argv[1:]
    suites = every_suite()
    only = named[:1] == ["--only"]
    named = named[1:] if only else named
    absent = [s for s in suites if s not in named] if only else named
    unknown = set(named) - set(suites)
    if unknown:
        sys.exit(f"verdicts: no such suites: {sorted(unknown)}")
    found = verdicts(build)
    failed = False
    for suite in suites:
        if suite in absent:
            continue
        why = found.get(suite, "it did not run")
        if why:
            print(f"verdicts: {build}: {suite} did not pass: {why}", file=sys.stderr)
            failed = True
    if failed:
        sys.exit(1)
    if only:
        print(f"verdicts: {build}: {', '.join(named)} ran and passed, the only suites asked of this build")
    else:
        print(f"verdicts: {build}: every suite ran and passed, but {absent or 'none'}")


if __name__ == "__main__":
    main()
