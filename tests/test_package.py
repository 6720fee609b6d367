"""The packages cpack made in the build folder, the .deb and the .tar.gz, read with the tools made for
them (lintian, dpkg-deb, readelf, hardening-check, python-debian), not taken on the word of the build's
flags: what each holds, that each program is the built one stripped, how it is linked and hardened, and
what the .deb depends on. What the compiler was told to protect is read from the commands that compiled
each program. Run after cpack: `cmake --workflow --preset release-shipped`
(or arm64-shipped)."""

import glob
import hashlib
import json
import os
import re
import shlex
import shutil
import subprocess
import tarfile
import tempfile
import unittest

from builds import compile_command, file_api
from harness import EXE, KIND, WINDOWS, ProgramTest, run, skip_if
from packages import (
    BUILD,
    NOTICES,
    PROGRAM,
    SAMPLE,
    SOURCE,
    NoticeChecks,
    deb,
    deb_archive,
    extract,
    linked_from,
    output,
    read_elf,
    regular_files,
    tarball,
    upstream,
)

# python-debian is Debian's package (python3-debian), importable by Debian's own interpreter.
DEBIAN_PYTHON = "/usr/bin/python3"
READ_COPYRIGHT = """
import json, sys
from debian.copyright import Copyright
with open(sys.argv[1]) as f:
    print(json.dumps([p.license.text for p in Copyright(f, strict=True).all_license_paragraphs()]))
"""
# For each path given: the licence synopsis and the comment of the Files paragraph that covers it; then
# each licence paragraph's synopsis and text.
READ_FILES_PARAGRAPHS = """
import json, sys
from debian.copyright import Copyright
with open(sys.argv[1]) as f:
    c = Copyright(f, strict=True)
files = {p: [c.find_files_paragraph(p).license.synopsis, c.find_files_paragraph(p).comment] for p in sys.argv[2:]}
print(json.dumps([files, {p.license.synopsis: p.license.text for p in c.all_license_paragraphs()}]))
"""
COPYRIGHT = "share/doc/min-removals/copyright"


def companion(tarball: str) -> str:
    """The source companion made beside a tarball."""
    return tarball.removesuffix(".tar.gz") + "-source.tar"


def digest(path: str) -> str:
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def compiled_with(target: str) -> list[str]:
    """The command with which the build compiled main.cpp for a target, as Ninja ran it in the build folder."""
    return compile_command(BUILD, target)


def predefined_macros(target: str) -> str:
    """What the compiler defines, glibc's headers included, when main.cpp is compiled for a target: the
    command that compiled it, given to its own compiler to preprocess (-E -dM) in the build folder."""
    argv, skip = [], False
    for arg in compiled_with(target):
        if skip or arg in ("-MD", "-MMD"):
            skip = False
        elif arg in ("-o", "-MT", "-MF", "-MQ"):
            skip = True
        else:
            argv.append("-E" if arg == "-c" else arg)
    return output(*argv, "-dM", cwd=BUILD)


# Each library linked into the tarball's program: its name in the notice, bytes of its own that the
# program holds, and an archive the compiler links it from.
LINKED_IN = [
    ("the GNU C Library", b"Fatal glibc error: ", "libc.a"),
    ("the GNU C++ Library (libstdc++) and GCC's runtime library (libgcc)", b"basic_string::", "libstdc++.a"),
]
LGPL = "/usr/share/common-licenses/LGPL-2.1"

NOT_ON_WINDOWS = skip_if(WINDOWS, "a Windows build makes a zip, checked by its own suite", expected_on=("windows",))


@NOT_ON_WINDOWS
class Architecture(ProgramTest):
    def test_each_deb_is_for_the_programs_architecture(self):
        # Every .deb in the folder, a stale one too: dpkg's name for the machine the compiler builds for
        # (aarch64-linux-gnu: arm64), in its Architecture and its file name.
        machine = output(compiled_with("min-removals")[0], "-dumpmachine").strip()
        arch = output("dpkg-architecture", f"-t{machine}", "-qDEB_HOST_ARCH").strip()
        debs = sorted(glob.glob(os.path.join(BUILD, "min-removals_*.deb")))
        self.assertNotEqual(debs, [], f"no .deb in {BUILD}")
        for path in debs:
            with self.subTest(os.path.basename(path)):
                self.assertEqual(output("dpkg-deb", "--field", path, "Architecture").strip(), arch)
                self.assertTrue(path.endswith(f"_{arch}.deb"), path)


@NOT_ON_WINDOWS
class Package(ProgramTest, NoticeChecks):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp()
        try:
            cls.unpack()
            cls.problem = None
        except Exception as error:  # a package missing, or two where one is expected
            # Said by each test rather than by the class alone, so that each test's verdict names it.
            cls.problem = f"{type(error).__name__}: {error}"

    def setUp(self):
        if self.problem:
            self.fail(self.problem)

    @classmethod
    def unpack(cls):
        cls.deb, cls.tarball = deb(), tarball()
        cls.top = os.path.basename(cls.tarball).removesuffix(".tar.gz")
        with deb_archive(cls.deb) as archive:
            cls.deb_files = regular_files(archive, "usr/")
            cls.deb_program = os.path.join(cls.scratch, "deb-program")
            extract(archive, archive.getmember("./usr/" + PROGRAM), cls.deb_program)
        with tarfile.open(cls.tarball) as archive:
            cls.tarball_files = regular_files(archive, cls.top + "/")
            cls.tarball_program = os.path.join(cls.scratch, "tarball-program")
            extract(archive, archive.getmember(f"{cls.top}/{PROGRAM}"), cls.tarball_program)
        # Each shipped program, the file it was built as, how it is linked and the target that built it.
        cls.programs = [
            ("the .deb's program", cls.deb_program, EXE, "dynamic", "min-removals"),
            (
                "the tarball's program",
                cls.tarball_program,
                os.path.join(BUILD, "static", "min-removals"),
                "static",
                "min-removals-static",
            ),
        ]

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch)

    def test_lintian_finds_nothing(self):
        # Not even an info tag.
        argv = ["lintian", "--allow-root", "--display-info", "--fail-on", "error,warning,info", self.deb]
        done = subprocess.run(argv, capture_output=True, text=True)
        self.assertEqual((done.returncode, done.stdout + done.stderr), (0, ""), " ".join(argv))

    def test_the_copyright_is_dep5_with_the_licence_text(self):
        # One licence paragraph, whose text, as a DEP-5 reader gets it, is LICENSE's.
        with open(os.path.join(SOURCE, "LICENSE")) as f:
            licence = re.search(r"\n\n(Permission is hereby granted.*SOFTWARE\.)\n*$", f.read(), re.S)[1]
        with deb_archive(self.deb) as archive:
            copyright = os.path.join(self.scratch, "copyright")
            extract(archive, archive.getmember("./usr/share/doc/min-removals/copyright"), copyright)
        texts = json.loads(output(DEBIAN_PYTHON, "-c", READ_COPYRIGHT, copyright))
        self.assertEqual(texts, [licence])

    def test_the_debs_program_answers_the_example_as_the_built_one_does(self):
        with open(SAMPLE, "rb") as f:
            sample = f.read()
        built = run(sample)
        # The built program answers every test case of the example, so that the comparison compares answers.
        self.assertEqual((built.status, built.stderr, built.stdout.count("\n")), (0, "", int(sample.split()[0])), built)
        shipped = run(sample, program=self.deb_program)
        self.assertEqual((shipped.stdout, shipped.stderr, shipped.status), (built.stdout, built.stderr, built.status))

    def test_the_tarball_holds_the_debs_files(self):
        # Under a top folder named as the tarball is, where the .deb has usr/; the same modes, and but
        # for the program (linked otherwise) the same bytes.
        with tarfile.open(self.tarball) as archive:
            names = [m.name for m in archive.getmembers()]
            outside = [n for n in names if n != self.top and not n.startswith(self.top + "/")]
            self.assertEqual(outside, [], f"not under {self.top}/")
            # Every member, the tarball's own files too, readable by all: a folder or program 0755, else 0644.
            for member in archive.getmembers():
                with self.subTest(member.name):
                    self.assertIn(oct(member.mode), (oct(0o644), oct(0o755)))
            # The notices of the libraries linked into the static program, and the README at the top, are
            # the tarball's alone; its copyright, which says what else its program holds, its own.
            ours = [p for p in self.tarball_files if not p.startswith(NOTICES) and p != "README"]
            self.assertEqual(sorted(ours), sorted(self.deb_files))
            with deb_archive(self.deb) as deb_files:
                for path, member in self.deb_files.items():
                    with self.subTest(path):
                        ours = self.tarball_files[path]
                        self.assertEqual(oct(ours.mode), oct(member.mode))
                        if path not in (PROGRAM, COPYRIGHT):
                            want = deb_files.extractfile(member).read()
                            self.assertEqual(archive.extractfile(ours).read(), want)

    def test_the_tarballs_readme_says_where_each_document_is(self):
        # At the tarball's top: each path it names on a line of its own is a file of the tarball, and among
        # them are the program, its manual, its copyright and the notices; it names the companion too.
        with tarfile.open(self.tarball) as archive:
            readme = archive.extractfile(self.tarball_files["README"]).read().decode()
        named = re.findall(r"^  (\S+)$", readme, re.M)
        for path in named:
            with self.subTest(path):
                self.assertIn(path, self.tarball_files)
        documents = {PROGRAM, "share/man/man1/min-removals.1.gz", COPYRIGHT, NOTICES + "README"}
        self.assertLessEqual(documents, set(named), readme)
        # Its one command runs the program on a file of input, given on standard input; run so, the
        # program answers the example.
        (command,) = re.findall(r"^    (\S+ .*)$", readme, re.M)  # the companion alone has no space
        self.assertRegex(command, rf"^{re.escape(PROGRAM)} < \S+$")
        with open(SAMPLE, "rb") as f:
            sample = f.read()
        shipped = run(sample, program=self.tarball_program)
        self.assertEqual((shipped.status, shipped.stderr, shipped.stdout.count("\n")), (0, "", int(sample.split()[0])))
        self.assertRegex(readme, rf"\n +{re.escape(os.path.basename(companion(self.tarball)))}\n")

    def test_the_tarballs_copyright_says_what_else_its_program_holds(self):
        # DEP-5, read strictly: min-removals' own files are Expat, with LICENSE's text; the program is
        # Expat and more, each other licence a paragraph that points to the notices, which the tarball has;
        # the notices are not said to be Expat.
        copyright = os.path.join(self.scratch, "tarball-copyright")
        with tarfile.open(self.tarball) as archive:
            extract(archive, self.tarball_files[COPYRIGHT], copyright)
        manual = "share/man/man1/min-removals.1.gz"
        notices = [NOTICES + n for n in self.notices()]
        paths = (PROGRAM, manual, *notices)
        files, licences = json.loads(output(DEBIAN_PYTHON, "-c", READ_FILES_PARAGRAPHS, copyright, *paths))
        with open(os.path.join(SOURCE, "LICENSE")) as f:
            licence = re.search(r"\n\n(Permission is hereby granted.*SOFTWARE\.)\n*$", f.read(), re.S)[1]
        self.assertEqual((files[manual][0], licences.get("Expat")), ("Expat", licence))
        parts = files[PROGRAM][0].split(" and ")
        others = [p for p in parts if p != "Expat"]
        self.assertEqual((len(parts) - len(others), len(others) > 0), (1, True), files[PROGRAM])
        for other in others:
            with self.subTest(other):
                self.assertIn(NOTICES + "README", " ".join(licences[other].split()))
        self.assertIn(NOTICES + "README", self.tarball_files)
        for path in notices:
            with self.subTest(path):
                self.assertNotIn("Expat", files[path][0].split(" and "))

    def test_a_notice_made_without_the_companion_says_so(self):
        # The build's own command for the notices, writing elsewhere, with no companion beside the tarball
        # (a tarball made offline): the notice says it has none, names what it would be, and gives no sha256.
        command = output("ninja", "-C", BUILD, "-t", "commands", "notices").splitlines()[-1]
        work = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, work)
        made = os.path.join(BUILD, "third-party")
        path = companion(self.tarball)
        self.assertEqual((command.count(f"={made} "), command.count(f"={path} ")), (1, 1), command)
        missing = os.path.join(work, os.path.basename(path))
        output("sh", "-c", command.replace(made, os.path.join(work, "notices")).replace(path, missing))
        with open(os.path.join(work, "notices", "README")) as f:
            readme = f.read()
        source = re.search(r"\nSource\n-+\n\n(.*?)\n\n\S[^\n]*\n-+\n", readme, re.S)
        self.assertTrue(source, readme)
        self.assertRegex(
            " ".join(source[1].split()), rf"made without its source companion, {re.escape(os.path.basename(path))} "
        )
        self.assertNotIn("sha256", readme)

    def notices(self) -> dict[str, bytes]:
        with tarfile.open(self.tarball) as archive:
            return {
                path.removeprefix(NOTICES): archive.extractfile(member).read()
                for path, member in self.tarball_files.items()
                if path.startswith(NOTICES)
            }

    def test_the_tarball_gives_the_notice_of_each_library_its_program_holds(self):
        with open(self.tarball_program, "rb") as f:
            program = f.read()
        compiler = compiled_with("min-removals-static")[0]
        self.check_notices(program, compiler, self.notices(), "README", LINKED_IN)

    def test_the_tarballs_notice_names_every_file_its_programs_link_took(self):
        readme = self.notices()["README"].decode()
        self.check_every_linked_file_is_named(readme, BUILD, os.path.join(BUILD, "static", "min-removals"))

    def test_the_tarball_says_how_to_relink_with_a_modified_c_library(self):
        # The GNU C Library's licence, whole, and how to build the program again against a modified
        # library of the version linked: the release preset, the linker told where that library is.
        notices = self.notices()
        with open(LGPL, "rb") as f:
            self.assertEqual(notices.get("LGPL-2.1"), f.read(), f"the tarball's LGPL-2.1 is not {LGPL}")
        package, version = linked_from(compiled_with("min-removals-static")[0], "libc.a")
        readme = notices["README"].decode()
        self.assertIn(f"The GNU C Library {upstream(version)} (Debian package {package} {version})", readme)
        self.assertIn(f"Build your modified GNU C Library {upstream(version)} ", readme)
        self.assertIn(
            f"the source of min-removals {file_api(BUILD).cache['CMAKE_PROJECT_VERSION']} (the source", readme
        )
        preset = re.escape(file_api(BUILD).cache["MIN_REMOVALS_PRESET"])
        self.assertRegex(readme, rf"\n +cmake --preset {preset} -DMIN_REMOVALS_GLIBC_PREFIX=/\S+\n")
        # The steps as run are test_relink's.

    def test_each_program_is_the_built_one_stripped(self):
        # Stripped of its symbols and of .comment by the build's own strip, byte for byte: strip takes
        # out nothing that is loaded, so the code the tests below read in the built program is shipped.
        strip = file_api(BUILD).cache["CMAKE_STRIP"]
        for what, shipped, built, _, _ in self.programs:
            with self.subTest(what):
                stripped = os.path.join(self.scratch, "stripped")
                output(strip, "--remove-section=.comment", "-o", stripped, built)
                self.assertEqual(digest(shipped), digest(stripped), f"{what} is not {built} stripped by {strip}")

    def test_each_program_is_a_pie_with_full_relro(self):
        # RELRO is whole only when the relocations are bound at start-up (-z now).
        checks = [
            ("ELF type DYN", "--file-header", r"^ +Type: +DYN "),
            ("flagged PIE", "--dynamic", r"\(FLAGS_1\).* PIE( |$)"),
            ("a GNU_RELRO segment", "--program-headers", r"^ +GNU_RELRO "),
            ("bound at start-up", "--dynamic", r"\(FLAGS\).*\bBIND_NOW\b|\(FLAGS_1\).*\bNOW\b"),
        ]
        for what, shipped, _, _, _ in self.programs:
            for check, option, pattern in checks:
                with self.subTest(what, check=check):
                    self.assertRegex(read_elf(shipped, option), re.compile(pattern, re.M))

    def test_the_debs_program_is_linked_dynamically_the_tarballs_statically(self):
        # The .deb's as Debian wants, with a loader and the C library; the tarball's with neither, to
        # run on any Linux distribution.
        for what, shipped, _, linking, _ in self.programs:
            with self.subTest(what):
                segments, dynamic = read_elf(shipped, "--program-headers"), read_elf(shipped, "--dynamic")
                loader = re.findall(r"^ +INTERP ", segments, re.M)
                needed = re.findall(r"\(NEEDED\).*\[(.*)\]", dynamic)
                if linking == "dynamic":
                    self.assertEqual(len(loader), 1, segments)
                    self.assertTrue([n for n in needed if n.startswith("libc.so.")], dynamic)
                else:
                    self.assertEqual((loader, needed), ([], []))

    # The stack's protections are read from the build, from the command that compiled main.cpp for each
    # program: they are promised for every function that needs them, not for main's frame as it is now
    # (whether it holds an array, whether it spans a page), which any sound change may alter.

    def test_main_is_compiled_with_a_stack_canary(self):
        # -fstack-protector-strong (or -all), in the compiler's own word: the macro it defines for the
        # protection in force after every flag of the command.
        for what, _, _, _, target in self.programs:
            with self.subTest(what):
                macros = predefined_macros(target)
                found = re.findall(r"^#define (__SSP_STRONG__|__SSP_ALL__) ", macros, re.M)
                self.assertTrue(found, f"neither __SSP_STRONG__ nor __SSP_ALL__: {shlex.join(compiled_with(target))}")

    def test_main_is_compiled_with_stack_clash_protection(self):
        # -fstack-clash-protection, with no -fno-stack-clash-protection after it (the last one counts):
        # the compiler defines no macro for it.
        for what, _, _, _, target in self.programs:
            with self.subTest(what):
                command = compiled_with(target)
                said = [a for a in command if a in ("-fstack-clash-protection", "-fno-stack-clash-protection")]
                self.assertEqual(said[-1:], ["-fstack-clash-protection"], shlex.join(command))

    def test_main_is_compiled_with_fortify_source(self):
        # Read from the build: where glibc's headers say the level of checking in force (it needs
        # _FORTIFY_SOURCE and optimisation). Not from whether main happens to call a checked function.
        for what, _, _, _, target in self.programs:
            with self.subTest(what):
                level = re.search(r"^#define __USE_FORTIFY_LEVEL (\d+)$", predefined_macros(target), re.M)
                self.assertIsNotNone(level, "main.cpp includes no glibc header?")
                self.assertGreaterEqual(int(level[1]), 2, shlex.join(compiled_with(target)))

    def test_hardening_check_passes_the_debs_program(self):
        # Debian's verdict: PIE, canary, fortified functions, RELRO and BIND_NOW. Control flow protection
        # is not among our flags, nor among Debian 12's (dpkg-buildflags): not asked for.
        done = subprocess.run(["hardening-check", "--nocfprotection", self.deb_program], capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)

    def test_depends_names_each_needed_library_with_a_least_version(self):
        # Each library the program needs belongs to a package that Depends names, with the least version
        # it accepts, so that apt does not install it beside an older library that lacks what it uses.
        # Who owns a library is dpkg's word on the file the loader finds, in the architecture's
        # multiarch folders (those of a foreign architecture too: dpkg --add-architecture).
        depends = output("dpkg-deb", "--field", self.deb, "Depends").strip()
        entries = re.split(r", *", depends)
        for entry in entries:
            with self.subTest(entry):
                self.assertRegex(entry, r"^[a-z0-9.+-]+ \(>= [^)]+\)$")
        named = {re.sub(r"[ :(].*", "", p.strip()) for e in entries for p in e.split("|")}
        arch = output("dpkg-deb", "--field", self.deb, "Architecture").strip()
        multiarch = output("dpkg-architecture", f"-a{arch}", "-qDEB_HOST_MULTIARCH")
        needed = re.findall(r"\(NEEDED\).*\[(.*)\]", read_elf(self.deb_program, "--dynamic"))
        self.assertNotEqual(needed, [])
        for library in needed:
            with self.subTest(library):
                owners = set()
                for folder in ("/lib", "/usr/lib"):
                    found = subprocess.run(
                        ["dpkg-query", "--search", f"{folder}/{multiarch.strip()}/{library}"],
                        capture_output=True,
                        text=True,
                    )
                    if found.returncode == 0:
                        owners.update(re.split(r", ", found.stdout.split(": ")[0]))
                self.assertTrue(owners, f"no package owns {library} for {arch}")
                self.assertTrue({o.removesuffix(f":{arch}") for o in owners} & named, f"{owners}; Depends: {depends}")

    @skip_if(KIND == "qemu", "the README installs the amd64 .deb of the release build", expected_on=("qemu",))
    def test_the_readme_installs_the_deb_cpack_made(self):
        with open(os.path.join(SOURCE, "README.md")) as f:
            lines = re.findall(r"^sudo apt install (\./\S+\.deb)$", f.read(), re.M)
        self.assertEqual(len(lines), 1, lines)
        named = os.path.join(SOURCE, lines[0])
        self.assertTrue(
            os.path.exists(named) and os.path.samefile(named, self.deb), f"{lines[0]}; cpack made {self.deb}"
        )


@NOT_ON_WINDOWS
class Companion(ProgramTest):
    """The source companion beside the tarball, made by the build's `companion` step before cpack: the
    GNU C Library's Debian source package of the version linked in, and this project's source, from which
    the tarball's program builds again byte for byte; named with its sha256 in the tarball's notice."""

    @classmethod
    def setUpClass(cls):
        try:
            cls.tarball = tarball()
            cls.path = companion(cls.tarball)
            cls.top = os.path.basename(cls.path).removesuffix(".tar")
            with tarfile.open(cls.path) as archive:
                cls.members = archive.getmembers()
                cls.files = {m.name: archive.extractfile(m).read() for m in cls.members if m.isfile()}
            cls.problem = None
        except Exception as error:  # no companion: the step did not run
            cls.problem = f"{type(error).__name__}: {error}"

    def setUp(self):
        if self.problem:
            self.fail(self.problem)

    def part(self, folder: str) -> dict[str, bytes]:
        prefix = f"{self.top}/{folder}/"
        return {n.removeprefix(prefix): b for n, b in self.files.items() if n.startswith(prefix)}

    def test_it_holds_the_glibc_source_package_of_the_library_linked_in(self):
        # The version dpkg gives for the package of the libc.a linked: its source's, or for a cross
        # library, the glibc its Built-Using names. The .dsc of that version, and each file it lists, of
        # the SHA-256 it gives: no more, and among them an orig and a debian tarball.
        package, _ = linked_from(compiled_with("min-removals-static")[0], "libc.a")
        fields = "${source:Package}\n${source:Version}\n${Built-Using}"
        source, version, built_using = output("dpkg-query", "--show", f"--showformat={fields}", package).split("\n")
        if source != "glibc":
            version = re.search(r"(?:^|, )glibc \(= ([^)]+)\)", built_using)[1]
        glibc = self.part("glibc")
        dsc = f"glibc_{re.sub(r'^[0-9]+:', '', version)}.dsc"
        self.assertIn(dsc, glibc, f"{package}'s glibc is {version}")
        text = glibc[dsc].decode()
        self.assertIn("\nSource: glibc\n", text)
        self.assertIn(f"\nVersion: {version}\n", text)
        listed = re.search(r"\nChecksums-Sha256:\n((?: .*\n)+)", text)[1]
        sums = {name: want for want, _, name in (line.split() for line in listed.splitlines())}
        self.assertEqual(sorted(glibc), sorted({dsc, *sums}))
        kinds = [k for n in sums for k in ("orig", "debian") if f".{k}.tar." in n]
        self.assertEqual(sorted(kinds), ["debian", "orig"], sorted(sums))
        for name, want in sums.items():
            with self.subTest(name):
                self.assertEqual(hashlib.sha256(glibc[name]).hexdigest(), want)

    def test_it_holds_this_projects_source(self):
        # Every file git tracks in the tree that was built, as it is there, and nothing else beside glibc/.
        git = ["git", "-C", SOURCE, "-c", f"safe.directory={SOURCE}", "-c", "core.quotePath=off"]
        tracked = [p for p in output(*git, "ls-files").splitlines() if os.path.isfile(os.path.join(SOURCE, p))]
        folder = f"min-removals-{file_api(BUILD).cache['CMAKE_PROJECT_VERSION']}"
        ours = self.part(folder)
        self.assertEqual(sorted(ours), sorted(tracked))
        for path in tracked:
            with self.subTest(path):
                with open(os.path.join(SOURCE, path), "rb") as f:
                    self.assertEqual(hashlib.sha256(ours[path]).digest(), hashlib.sha256(f.read()).digest())
        others = [n for n in self.files if not n.startswith((f"{self.top}/glibc/", f"{self.top}/{folder}/"))]
        self.assertEqual(others, [])

    def test_it_is_packed_as_the_packages_are(self):
        # Owned by root, each member dated as the tarball's files are (SOURCE_DATE_EPOCH), read-only to
        # others, in the order of each part's names.
        with tarfile.open(self.tarball) as archive:
            (when,) = {m.mtime for m in archive.getmembers()}
        for member in self.members:
            with self.subTest(member.name):
                self.assertEqual((member.uid, member.gid, member.mtime), (0, 0, when))
                self.assertIn(oct(member.mode), (oct(0o644), oct(0o755)))
        names = [m.name for m in self.members]
        for folder in {n.split("/")[1] for n in names}:
            with self.subTest(folder):
                part = [n for n in names if n.split("/")[1] == folder]
                self.assertEqual(part, sorted(part, key=lambda n: n.encode()))

    def test_it_is_the_same_made_from_another_copy_of_the_tree(self):
        # The build's own command for it, run on a copy of the tracked files written now (the clock's
        # times), with the modes a umask of 002 leaves, no .git and a build folder of its own, at the
        # packages' time, keeping its downloads apart, one of them spoiled: the same bytes.
        (command,) = [
            c for c in output("ninja", "-C", BUILD, "-t", "commands", "companion").splitlines() if "-DSOURCE=" in c
        ]
        argv = shlex.split(command.split(" && ", 1)[1])
        work = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, work)
        tree = os.path.join(work, "tree")
        git = ["git", "-C", SOURCE, "-c", f"safe.directory={SOURCE}", "-c", "core.quotePath=off"]
        for path in output(*git, "ls-files").splitlines():
            if os.path.isfile(os.path.join(SOURCE, path)):
                os.makedirs(os.path.dirname(os.path.join(tree, path)), exist_ok=True)
                shutil.copyfile(os.path.join(SOURCE, path), os.path.join(tree, path))
                executable = os.stat(os.path.join(SOURCE, path)).st_mode & 0o100
                os.chmod(os.path.join(tree, path), 0o775 if executable else 0o664)
        os.makedirs(os.path.join(tree, "build"))
        with open(os.path.join(tree, "build", "CMakeCache.txt"), "w") as f:
            f.write("# a build in the unpacked tree, which its source is not\n")
        made = os.path.join(work, os.path.basename(self.path))
        (kept,) = [a.split("=", 1)[1] for a in argv if a.startswith("-DDOWNLOADS=")]
        downloads = os.path.join(work, "downloads")
        shutil.copytree(kept, downloads)
        if self.part("glibc"):
            (spoiled,) = glob.glob(os.path.join(downloads, "*.debian.tar.*"))
            with open(spoiled, "ab") as f:
                f.write(b"\0")  # a download cut or grown: fetched again, never packed
        given = {"-DSOURCE=": tree, "-DOUTPUT=": made, "-DDOWNLOADS=": downloads}
        argv = [next((k + v for k, v in given.items() if a.startswith(k)), a) for a in argv]
        with tarfile.open(self.tarball) as archive:
            (when,) = {m.mtime for m in archive.getmembers()}
        output(*argv, env={**os.environ, "SOURCE_DATE_EPOCH": str(when)})
        self.assertEqual(digest(made), digest(self.path))

    def test_the_tarballs_notice_names_it_with_its_sha256(self):
        with tarfile.open(self.tarball) as archive:
            top = os.path.basename(self.tarball).removesuffix(".tar.gz")
            readme = archive.extractfile(f"{top}/{NOTICES}README").read().decode()
        with open(self.path, "rb") as f:
            sha256 = hashlib.sha256(f.read()).hexdigest()
        self.assertRegex(readme, rf"\n +{re.escape(os.path.basename(self.path))}\n +sha256 {sha256}\n")
        self.assertIn("LGPL-2.1 section 6(d)", " ".join(readme.split()))
        for name in self.part("glibc"):
            with self.subTest(name):
                self.assertRegex(readme, rf"\n +{re.escape(name)}\n")

    def test_the_tarballs_program_builds_again_from_it(self):
        # Its source unpacked elsewhere, built with the build's preset (the static program alone), then
        # stripped as cpack strips: the tarball's program, byte for byte.
        work = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, work)
        folder = f"{self.top}/min-removals-{file_api(BUILD).cache['CMAKE_PROJECT_VERSION']}/"
        with tarfile.open(self.path) as archive:
            members = [m for m in archive.getmembers() if m.name.startswith(folder)]
            archive.extractall(work, members=members)
        source = os.path.join(work, folder)
        preset = file_api(BUILD).cache["MIN_REMOVALS_PRESET"]
        output("cmake", "--preset", preset, "-DBUILD_TESTING=OFF", cwd=source)
        output("cmake", "--build", "--preset", preset, "--target", "min-removals-static", cwd=source)
        stripped = os.path.join(work, "stripped")
        built = os.path.join(source, "build", preset, "static", "min-removals")
        output(file_api(BUILD).cache["CMAKE_STRIP"], "--remove-section=.comment", "-o", stripped, built)
        top = os.path.basename(self.tarball).removesuffix(".tar.gz")
        shipped = os.path.join(work, "shipped")
        with tarfile.open(self.tarball) as archive:
            extract(archive, archive.getmember(f"{top}/{PROGRAM}"), shipped)
        self.assertEqual(digest(stripped), digest(shipped))


if __name__ == "__main__":
    unittest.main()
