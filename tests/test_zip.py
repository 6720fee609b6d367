"""The Windows zip, as cpack made it in the build folder (MIN_REMOVALS_BUILD), read with zipfile.

It holds exactly its members under one folder named as the zip is, and README.txt's folder list names
each of them; every text file ends each line in CR LF, for Notepad; min-removals.txt is the manual's
text for Windows (cmake/ManualText.cmake), its footer naming the program, its version and the page's
date; the .exe's version information, as windres reads it back, gives the project's name, version and
licence. The notices in third-party\ are, for each library whose code the .exe holds, the copyright file
of the Debian package the build linked it from, named in third-party\README.txt with its version; the
manual's pointers to sections of README.txt name sections it has.

README.txt's Command Prompt lines ("> " after the indent) run in order in one cmd session under Wine,
from a fresh unzip with nothing added to the folder (the script that holds them sits beside it), so
that %ERRORLEVEL% is the status of the command before and the loop's answer files are those its `type`
lines show. What each shows, standard output and standard error together, must be exactly the lines
README.txt shows after it. Where the program reads what is typed (no < and no pipe), the lines shown
after it are what the window shows, the typed lines among them: each line that is neither an answer
(digits) nor a message ("min-removals: ") is typed, ^Z as the Ctrl-Z byte, and is sent to the session's
standard input once what comes before it has been shown, as a user types after reading. Wine has no
PowerShell, so the "PS> " lines are not run; Wine's cmd does not show a loop's commands as Windows'
does, so the loop's @ is not checked.

Only the Windows build makes the zip: elsewhere the suite is skipped."""

import fcntl
import functools
import os
import re
import subprocess
import tempfile
import termios
import time
import zipfile

import documents
from builds import file_api
from harness import BOUND, EMULATOR, PATIENCE, WINDOWS, ProgramTest, skip_if
from packages import NoticeChecks
from transcripts import transcripts

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.environ.get("MIN_REMOVALS_BUILD", "")
PAGE = os.path.join(TOP, "doc", "min-removals.1")
CRLF = "\r\n"
# What a Command Prompt example may take, Wine's start-up included, and the whole session.
EXAMPLE_WAIT = BOUND * PATIENCE
SESSION_WAIT = 4 * BOUND * PATIENCE

windows_only = skip_if(not WINDOWS, "only the Windows build makes the zip", expected_on=("native", "sanitized", "qemu"))


def compiler(language: str) -> str:
    """The build's compiler of a language (CXX, or RC: windres, which reads the version information back)."""
    return file_api(BUILD).toolchains[language]["path"]


def cache(name: str) -> str:
    """A value of the build's cache (CMAKE_PROJECT_VERSION, say), as the build used it."""
    return file_api(BUILD).cache[name]


def version() -> str:
    return cache("CMAKE_PROJECT_VERSION")


def top() -> str:
    return f"min-removals-{version()}-win64"


def zip_path() -> str:
    return os.path.join(BUILD, top() + ".zip")


@functools.cache
def members() -> dict[str, bytes]:
    """Every member by its name, with its bytes."""
    with zipfile.ZipFile(zip_path()) as z:
        return {name: z.read(name) for name in z.namelist()}


def member(name: str) -> bytes:
    return members()[f"{top()}/{name}"]


def readme() -> list[str]:
    return member("README.txt").decode("latin-1").replace(CRLF, "\n").splitlines()


# Each library linked into the .exe: its name in the notice, bytes of its own that the .exe holds, and an
# archive the compiler links it from.
LINKED_IN = [
    (
        "the mingw-w64 runtime: its start-up code, C library additions and import libraries",
        b"Mingw-w64 runtime failure:",
        "libmingw32.a",
    ),
    ("winpthreads, mingw-w64's POSIX threads library", b"mingw-w64-libraries/winpthreads/", "libpthread.a"),
    ("the GNU C++ Library (libstdc++) and GCC's runtime library (libgcc)", b"basic_string::", "libstdc++.a"),
]
NOTICES = "third-party/"


def machine_bits(exe: bytes) -> str:
    """The width of the machine a Windows program is for, from its PE header (x86-64's 0x8664: 64)."""
    header = int.from_bytes(exe[0x3C:0x40], "little")
    return {0x8664: "64", 0x014C: "32", 0xAA64: "64"}.get(int.from_bytes(exe[header + 4 : header + 6], "little"), "?")


@functools.cache
def linked_by_cross(name: str) -> str | None:
    """The Debian package of the file the cross compiler links by that name, or None where it has none."""
    found = subprocess.run([compiler("CXX"), f"-print-file-name={name}"], capture_output=True, text=True).stdout
    if not os.path.isabs(found.strip()):
        return None
    owner = subprocess.run(["dpkg", "-S", os.path.realpath(found.strip())], capture_output=True, text=True)
    return owner.stdout.split(":")[0] if owner.returncode == 0 else None


def zip_notice_problems(text: str) -> list[str]:
    """What is wrong with the zip's notice, each figure and path held to where it comes from: the project's
    version, the .exe's machine and place, the zip's files, and the Debian packages the cross compiler
    links each file from, with their versions and copyright files."""
    folder = notices()
    exe = "bin/min-removals.exe"

    def library(m) -> str | None:
        packages = re.findall(r"\(Debian package (\S+) \S+\)", m[3])
        versions = {documents.upstream(documents.debian_version(p)) for p in packages}
        if not packages or versions != {m[2]}:
            return f"its files' packages {packages} give {versions}"
        with open(f"/usr/share/doc/{packages[0]}/copyright", "rb") as f:
            if folder.get(m[4], b"").replace(b"\r\n", b"\n") != f.read():
                return f"{m[4]} is not {packages[0]}'s copyright file"
        return None

    def linked(m) -> str | None:
        if linked_by_cross(m[1]) != m[2] or documents.debian_version(m[2]) != m[3]:
            return f"the cross compiler links {m[1]} from {linked_by_cross(m[1])}"
        return None

    def licence(m) -> str | None:
        return (
            None
            if os.path.normpath(os.path.join(NOTICES, m[1].replace("\\", "/"))) in member_names()
            else "no such file"
        )

    return documents.fact_problems(
        text,
        [
            (r"^Third-party code in min-removals (\S+) for (\d+)-bit Windows$", (version(), machine_bits(member(exe)))),
            (r"^(\S+) is linked statically", exe.replace("/", "\\")),
            (r"\(MIT licence: (\S+)\)", licence),
            (r"^- (.+?) (\S+), from\n((?:\x20{4}.*\n)+)  copyright and licence: (\S+)$", library),
            (r"^\x20{4}(\S+\.[ao]) \(Debian package (\S+) (\S+)\),?$", linked),
            (
                r"under any licence, is in (\S+)\.$",
                lambda m: None if b"GCC RUNTIME LIBRARY EXCEPTION" in folder.get(m[1], b"") else "no exception there",
            ),
        ],
        "the zip's notice",
    )


def member_names() -> set[str]:
    """Every member by its name under the zip's top folder."""
    return {n.removeprefix(top() + "/") for n in members()}


def notices() -> dict[str, bytes]:
    """The files of the notices' folder, by their names there."""
    inside = f"{top()}/{NOTICES}"
    return {n.removeprefix(inside): b for n, b in members().items() if n.startswith(inside) and n != inside}


# A command that reads what is typed: the program with no < and no pipe; and what it writes itself.
READS_CONSOLE = re.compile(r"bin\\min-removals\.exe(?: [^<>|]*)?")
WRITTEN = re.compile(r"\d+|min-removals: .*")


@windows_only
class Zip(ProgramTest, NoticeChecks):
    def test_members(self):
        want = [
            "LICENSE.txt",
            "README.txt",
            "batch.txt",
            "batches/",
            "batches/week 1.txt",
            "batches/week 2.txt",
            "bin/",
            "bin/min-removals.exe",
            "min-removals.txt",
            "third-party/",
            "third-party/README.txt",
            "third-party/gcc.txt",
            "third-party/mingw-w64.txt",
        ]
        self.assertEqual(sorted(members()), sorted(f"{top()}/{name}" for name in want))

    def test_folder_list_names_every_member(self):
        """README.txt's "In this folder" names each file, by itself or by its folder, and nothing else."""
        lines = readme()
        first = lines.index("In this folder") + 2
        last = next(i for i in range(first + 1, len(lines)) if lines[i] and not lines[i].startswith(" "))
        listed = {line.split()[0].replace("\\", "/") for line in lines[first:last] if re.match(r" {4}\S", line)}
        names = member_names()
        for name in sorted(names | listed):
            with self.subTest(name):
                if name in listed:
                    self.assertIn(name, names, "README.txt lists what the zip lacks")
                elif not name.endswith("/"):
                    self.assertTrue(
                        any(name.startswith(f) for f in listed if f.endswith("/")), "README.txt does not list it"
                    )

    def test_notices(self):
        folder = notices()
        self.check_notices(member("bin/min-removals.exe"), compiler("CXX"), folder, "README.txt", LINKED_IN, crlf=True)
        with self.subTest("the GCC Runtime Library Exception"):
            self.assertIn(b"GCC RUNTIME LIBRARY EXCEPTION", folder.get("gcc.txt", b""))

    def test_the_notice_names_every_file_the_exes_link_took(self):
        readme = member(f"{NOTICES}README.txt").decode("utf-8")
        self.check_every_linked_file_is_named(readme, BUILD, file_api(BUILD).artifacts("min-removals")[0])

    def test_every_change_the_rule_makes_to_the_notice_fails_a_check(self):
        # The documents' rule (documents.py) on the notice as the zip holds it: its checks pass, and each
        # number and path changed by the rule fails one of them.
        text = member(f"{NOTICES}README.txt").decode("utf-8").replace(CRLF, "\n")
        self.assertEqual(zip_notice_problems(text), [])
        tokens = documents.spans(text, lambda text: iter(()))
        unheld, rejected, _, _ = documents.held(text, tokens, zip_notice_problems, lambda text, offset: False, {})
        self.assertEqual(unheld, [], f"of {len(tokens)} tokens' changes, {rejected} fail a check")

    def test_the_manuals_pointers_name_sections_of_the_readme(self):
        # A pointer is a quoted name followed by "in README.txt"; a section is a line underlined with dashes.
        manual = " ".join(member("min-removals.txt").decode("latin-1").split())
        pointers = re.findall(r'"([^"]+)" in README\.txt', manual)
        self.assertTrue(pointers, "the manual for Windows points to no section of README.txt")
        lines = readme()
        sections = {lines[i] for i in range(len(lines) - 1) if lines[i] and re.fullmatch(r"-+", lines[i + 1])}
        for pointer in pointers:
            with self.subTest(pointer):
                self.assertIn(pointer, sections)

    def test_text_files_end_lines_in_cr_lf(self):
        texts = [n for n in members() if not n.endswith(("/", ".exe"))]
        self.assertTrue(texts)
        for name in texts:
            with self.subTest(name):
                text = members()[name]
                self.assertTrue(text.endswith(b"\r\n"), "the last line does not end in CR LF")
                self.assertEqual(re.findall(rb"(?<!\r)\n|\r(?!\n)", text), [], "a line does not end in CR LF")

    def test_manual(self):
        with tempfile.TemporaryDirectory() as tmp:
            text = os.path.join(tmp, "min-removals.txt")
            script = os.path.join(TOP, "cmake", "ManualText.cmake")
            done = subprocess.run(
                ["cmake", "-DWINDOWS=ON", f"-DOS=min-removals {version()}", f"-DOUTPUT={text}", "-P", script],
                capture_output=True,
                text=True,
            )
            self.assertEqual(done.returncode, 0, f"cmake -P {script}:\n{done.stdout}{done.stderr}")
            with open(text, "rb") as f:
                want = f.read().replace(b"\n", b"\r\n")
        shipped = member("min-removals.txt")
        with self.subTest("the text for Windows"):
            self.assertEqual(shipped.decode("latin-1"), want.decode("latin-1"))
        with self.subTest("the footer"):
            with open(PAGE) as f:
                date = re.search(r"^\.Dd (.*)$", f.read(), re.M)[1]
            name = re.escape(f"min-removals {version()}")
            footer = shipped.decode("latin-1").split(CRLF)[-2]
            self.assertRegex(footer, rf"^{name} +{re.escape(date)} +{name}$")

    def test_version_information(self):
        with tempfile.TemporaryDirectory() as tmp:
            exe = os.path.join(tmp, "min-removals.exe")
            with open(exe, "wb") as f:
                f.write(member("bin/min-removals.exe"))
            done = subprocess.run([compiler("RC"), "-i", exe, "-O", "rc"], capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(os.path.join(TOP, "LICENSE")) as f:
            copyright = next(line.strip() for line in f if line.startswith("Copyright "))
        numbers = ", ".join([*version().split("."), "0"])
        strings = dict(re.findall(r'^ *VALUE "(\w+)", "(.*)"$', done.stdout, re.M))
        fixed = dict(re.findall(r"^ (FILEVERSION|PRODUCTVERSION) (.*)$", done.stdout, re.M))
        want = {
            "FILEVERSION": numbers,
            "PRODUCTVERSION": numbers,
            "ProductName": "min-removals",
            "ProductVersion": version(),
            "FileVersion": version(),
            "FileDescription": f"min-removals: {cache('CMAKE_PROJECT_DESCRIPTION')}",
            "InternalName": "min-removals",
            "OriginalFilename": "min-removals.exe",
            "LegalCopyright": f"{copyright}; MIT License, in LICENSE.txt",
        }
        got = {**fixed, **strings}
        for key in sorted(want.keys() | got.keys()):
            with self.subTest(key):
                self.assertEqual(got.get(key), want.get(key), done.stdout)


@windows_only
class Readme(ProgramTest):
    def test_command_prompt_lines(self):
        examples = transcripts(readme(), ("> ", "PS> "))
        self.assertTrue(examples, "no Command Prompt line ('    > ') found in README.txt")
        # The session's script: each command, then a line that marks where its output ends. Each typed
        # line waits for the output shown before it; the output of each example leaves out what is typed.
        script, steps, shown, outputs = ["@echo off"], [], "", []
        for i, (command, lines) in enumerate(examples):
            script += [in_a_script(command), f"echo [example {i}]"]
            output = ""
            for line in lines:
                if READS_CONSOLE.fullmatch(command) and not WRITTEN.fullmatch(line):
                    steps.append((shown + output, line, f"[example {i}]{CRLF}"))
                else:
                    output += line + CRLF
            outputs.append(output)
            shown += output + f"[example {i}]{CRLF}"
        got, typed = self.session(script, steps)
        parts = re.split(r"^\[example \d+\]\r\n", got, flags=re.M)
        for i, (command, _) in enumerate(examples):
            with self.subTest(f"{i}: {command}"):
                self.assertEqual(parts[i] if i < len(parts) else None, outputs[i])
        with self.subTest("the whole session"):
            self.assertEqual(got, shown)
        with self.subTest("each typed line typed where the window shows it"):
            self.assertEqual(typed, [line for _, line, _ in steps])

    def session(self, script: list[str], steps: list[tuple[str, str, str]]) -> tuple[str, list[str]]:
        """Runs the script in one cmd session from a fresh unzip, typing each step's line (^Z as Ctrl-Z's
        byte) once the output is exactly what comes before it, and waiting for the program to read it
        before its example's end marker shows, as a console hands a line only to the program reading it;
        returns what the session showed and the lines typed and read so, up to the first that was not."""
        typed = []
        with tempfile.TemporaryDirectory() as work:
            with zipfile.ZipFile(zip_path()) as z:
                z.extractall(os.path.join(work, "unzipped"))
            folder = os.path.join(work, "unzipped", top())
            with open(os.path.join(work, "unzipped", "session.cmd"), "wb") as f:
                f.write("".join(line + CRLF for line in script).encode("latin-1"))
            shown = os.path.join(work, "shown")
            env = dict(os.environ, WINEDEBUG="-all")
            env.setdefault("WINEPREFIX", os.path.join(BUILD, "wine-prefix"))
            # Output to a file, not a pipe: a Wine service started along the way would hold a pipe open.
            with open(shown, "wb") as out:
                proc = subprocess.Popen(
                    [*EMULATOR, "cmd", "/c", r"..\session.cmd"],
                    cwd=folder,
                    env=env,
                    stdin=subprocess.PIPE,
                    stdout=out,
                    stderr=subprocess.STDOUT,
                    start_new_session=True,
                )
                try:
                    for before, line, end in steps:
                        deadline = time.monotonic() + EXAMPLE_WAIT
                        now = read(shown)
                        while now != before and before.startswith(now) and time.monotonic() < deadline:
                            time.sleep(0.05)
                            now = read(shown)
                        if now != before:
                            break  # the rest of the session shows where it went otherwise
                        try:
                            proc.stdin.write(("\x1a" if line == "^Z" else line).encode("latin-1") + b"\r\n")
                            proc.stdin.flush()
                        except BrokenPipeError:
                            break
                        deadline = time.monotonic() + EXAMPLE_WAIT
                        while unread(proc.stdin) and end not in read(shown) and time.monotonic() < deadline:
                            time.sleep(0.05)
                        if unread(proc.stdin):
                            break
                        typed.append(line)
                    proc.stdin.close()
                    proc.wait(timeout=SESSION_WAIT)
                finally:
                    if proc.poll() is None:
                        os.killpg(proc.pid, 9)
                        proc.wait()
            return read(shown), typed


def in_a_script(command: str) -> str:
    """A command as a .cmd script holds it: a loop's variable, %f typed, is %%f there (%~dpnf: %%~dpnf)."""
    loop = re.match(r"for %(\w) ", command)
    return re.sub(rf"%(~[a-z]*?)?{loop[1]}(?!\w)", rf"%%\1{loop[1]}", command) if loop else command


def unread(pipe) -> int:
    """How many bytes written to the pipe are still to be read."""
    return int.from_bytes(fcntl.ioctl(pipe.fileno(), termios.FIONREAD, bytes(4)), "little")


def read(path: str) -> str:
    with open(path, "rb") as f:
        return f.read().decode("latin-1")
