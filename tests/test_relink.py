"""The tarball's steps for relinking its program with a modified GNU C Library, taken from its third-party
README as shipped and run as written, from a copy of the source, by a user who installed that library
under a prefix as its `make install` lays it out. The library is a copy of the one the program was
linked from (its Debian package's files: static archives, start-up files, linker scripts, shared
libraries and headers), laid out under a prefix, with a mark planted in it: a same-length change to a
string of libc.a that the shipped program holds. Only the example prefix of the steps is replaced.

The relinked program must hold the mark, answer the example as the shipped one does, and be named in
its own tarball's notice by the prefix's libc.a; the .deb made with it must keep a dynamic program; and
with the prefix's libc.a emptied, or its start-up files broken, the static program must fail to link.
Run after cpack: `cmake --workflow --preset release-shipped` (or arm64-shipped), which a cross build
runs under its emulator."""

import os
import re
import shutil
import subprocess
import tarfile
import tempfile
import unittest

from builds import compile_command
from harness import WINDOWS, ProgramTest, run, skip_if
from packages import (
    BUILD,
    NOTICES,
    PROGRAM,
    SAMPLE,
    SOURCE,
    deb,
    deb_archive,
    extract,
    linked_from,
    output,
    read_elf,
    tarball,
    upstream,
)

# A string of libc.a that the program holds, and the mark that replaces it in the prefix's copy.
ORIGINAL, MARK = b"Fatal glibc error: ", b"Fatal GLIBC error: "
SECTION = "Running min-removals with a modified GNU C Library"
START_FILES = ("rcrt1.o", "Scrt1.o", "crt1.o", "crti.o", "crtn.o")


def steps(readme: str) -> tuple[str, list[str]]:
    """The example prefix that the relink steps name, and their commands in order (the indented lines
    that start with cmake or cpack)."""
    section = readme[readme.index(SECTION) :]
    prefix = re.search(r"for example (/\S+?),", section)
    commands = re.findall(r"^ {4,}((?:cmake|cpack) .*)$", section, re.M)
    if not prefix or not commands:
        raise AssertionError(f"no example prefix or no command in the section {SECTION!r}")
    return prefix[1], commands


def lay_out_c_library(package: str, libraries: str, prefix: str):
    """The files of a C library's Debian package (and of its runtime package beside it: libc6-dev's
    libc6) laid out under a prefix as its `make install` would: what is in the folder of its libc.a in
    PREFIX/lib, its headers in PREFIX/include, and its linker scripts naming the prefix's files."""
    runtime = package.replace("-dev", "", 1)  # libc6-dev:amd64's libc6:amd64
    names = output("dpkg-query", "--listfiles", package, runtime).splitlines()
    libraries = os.path.realpath(libraries)
    # The headers' roots, the architecture's own folder first: /usr/include/x86_64-linux-gnu, /usr/include.
    includes = sorted({n[: n.index("/include/") + len("/include")] for n in names if "/include/" in n}, key=len)
    includes = [os.path.join(includes[0], os.path.basename(libraries))] + includes[::-1] if includes else []
    scripts = []
    for name in names:
        if not os.path.isfile(name):
            continue
        real = os.path.realpath(name)
        if real.startswith(libraries + os.sep):
            target = os.path.join(prefix, "lib", os.path.relpath(real, libraries))
        else:
            root = next((r for r in includes if name.startswith(r + os.sep)), None)
            if not root:
                continue
            target = os.path.join(prefix, "include", os.path.relpath(name, root))
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(name, target)
        with open(target, "rb") as f:
            if f.read(16) == b"/* GNU ld script":
                scripts.append(target)
    for script in scripts:
        with open(script) as f:
            text = f.read()
        # Every file a script names is the prefix's, as the library's own installation writes them.
        text = re.sub(r"/[\w./+-]+", lambda m: os.path.join(prefix, "lib", os.path.basename(m[0])), text)
        with open(script, "w") as f:
            f.write(text)


def copy_source(to: str):
    """The project's source as a user has it, without a build folder or .git."""
    shutil.copytree(SOURCE, to, symlinks=True, ignore=shutil.ignore_patterns("build", ".git", "__pycache__"))


@skip_if(WINDOWS, "a Windows build makes no tarball", expected_on=("windows",))
class Relink(ProgramTest):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp()
        cls.tarball = tarball()
        cls.top = os.path.basename(cls.tarball).removesuffix(".tar.gz")
        with tarfile.open(cls.tarball) as archive:
            cls.readme = archive.extractfile(f"{cls.top}/{NOTICES}README").read().decode()
            cls.shipped = os.path.join(cls.work, "shipped")
            extract(archive, archive.getmember(f"{cls.top}/{PROGRAM}"), cls.shipped)
        cls.example, cls.commands = steps(cls.readme)
        compiler = compile_command(BUILD, "min-removals-static")[0]
        libc = os.path.realpath(output(compiler, "-print-file-name=libc.a").strip())
        cls.prefix = os.path.join(cls.work, "glibc")
        # By its name with its architecture, where packages of two architectures share the name.
        package = output("dpkg-query", "--search", libc).split(": ")[0]
        lay_out_c_library(package, os.path.dirname(libc), cls.prefix)
        archive = os.path.join(cls.prefix, "lib", "libc.a")
        with open(archive, "rb") as f:
            cls.planted = f.read().count(ORIGINAL)
            f.seek(0)
            marked = f.read().replace(ORIGINAL, MARK)
        with open(archive, "wb") as f:
            f.write(marked)
        cls.source = os.path.join(cls.work, "min-removals")
        copy_source(cls.source)
        # As a user runs them: in a shell, from the source's top folder, without the test's environment.
        env = {k: v for k, v in os.environ.items() if not k.startswith("MIN_REMOVALS")}
        cls.ran = []
        for command in cls.commands:
            command = command.replace(cls.example, cls.prefix)
            done = subprocess.run(command, shell=True, cwd=cls.source, env=env, capture_output=True, text=True)
            cls.ran.append((command, done))
            if done.returncode != 0:
                break
        preset = re.search(r"--preset (\S+)", cls.commands[0])[1]
        cls.build = os.path.join(cls.source, "build", preset)
        cls.relinked = os.path.join(cls.build, "static", "min-removals")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def setUp(self):
        for command, done in self.ran:
            self.assertEqual(done.returncode, 0, f"{command}\n{done.stdout}{done.stderr}")
        self.assertEqual(len(self.ran), len(self.commands))

    def test_the_steps_name_the_prefix_and_build_pack_and_build_the_preset(self):
        # The prefix is a configure's, and the steps configure, build and pack.
        self.assertIn(self.example, self.commands[0])
        self.assertRegex(self.commands[0], r"^cmake --preset \S+ ")
        self.assertEqual([c.split()[:2] for c in self.commands[1:]], [["cmake", "--build"], ["cpack", "--preset"]])

    def test_the_relinked_program_holds_the_mark_and_answers_the_example(self):
        with open(self.shipped, "rb") as f:
            self.assertIn(ORIGINAL, f.read(), "the shipped program holds no string to mark")
        self.assertGreater(self.planted, 0, f"the prefix's libc.a holds no {ORIGINAL!r}")
        with open(self.relinked, "rb") as f:
            program = f.read()
        self.assertEqual((ORIGINAL in program, MARK in program), (False, True))
        with open(SAMPLE, "rb") as f:
            sample = f.read()
        shipped, relinked = run(sample, program=self.shipped), run(sample, program=self.relinked)
        self.assertEqual((relinked.stdout, relinked.stderr, relinked.status), (shipped.stdout, shipped.stderr, 0))

    def test_the_relinked_tarballs_notice_names_the_prefixs_libc(self):
        packed = tarball(self.build)
        top = os.path.basename(packed).removesuffix(".tar.gz")
        with tarfile.open(packed) as archive:
            readme = archive.extractfile(f"{top}/{NOTICES}README").read().decode()
        libc = os.path.join(self.prefix, "lib", "libc.a")
        entry = re.search(r"^- the GNU C Library\b.*\n(?:  .*\n)*", readme, re.M)
        self.assertIsNotNone(entry, readme)
        self.assertIn(f"    {libc} (which no Debian package holds)", entry[0])
        self.assertNotIn("libc.a (Debian package", entry[0])
        self.assertIn(f"({libc}, which no Debian package holds)", readme)
        # Its version, read from the library itself.
        _, version = linked_from(compile_command(BUILD, "min-removals-static")[0], "libc.a")
        self.assertIn(f"The GNU C Library {upstream(version)} (", readme)

    def test_a_prefix_without_libc_stops_the_configure(self):
        # Rather than linking the system's C library into a program its user asked to link with theirs.
        empty = os.path.join(self.work, "empty-prefix")
        os.makedirs(os.path.join(empty, "lib"), exist_ok=True)
        build = os.path.join(self.work, "build-empty-prefix")
        argv = ["cmake", "-S", self.source, "-B", build, "-G", "Ninja", f"-DMIN_REMOVALS_GLIBC_PREFIX={empty}"]
        done = subprocess.run(
            [*argv, "-DMIN_REMOVALS_STATIC=ON", "-DBUILD_TESTING=OFF"], capture_output=True, text=True
        )
        self.assertNotEqual(done.returncode, 0, done.stdout)
        self.assertIn(f"MIN_REMOVALS_GLIBC_PREFIX is {empty}, which has no lib/libc.a", " ".join(done.stderr.split()))

    def test_the_debs_program_stays_dynamic_and_the_shipped_one(self):
        # Linked with the system's shared C library, to the bytes of the shipped .deb's program.
        programs = []
        for build in (BUILD, self.build):
            programs.append(os.path.join(self.work, f"deb-program-{len(programs)}"))
            with deb_archive(deb(build)) as archive:
                extract(archive, archive.getmember("./usr/" + PROGRAM), programs[-1])
        shipped, rebuilt = programs
        needed = re.findall(r"\(NEEDED\).*\[(.*)\]", read_elf(rebuilt, "--dynamic"))
        self.assertRegex(read_elf(rebuilt, "--program-headers"), re.compile(r"^ +INTERP ", re.M))
        self.assertTrue([n for n in needed if n.startswith("libc.so.")], needed)
        with open(shipped, "rb") as f, open(rebuilt, "rb") as g:
            self.assertTrue(f.read() == g.read(), "the .deb's program differs from the shipped one")

    def test_only_the_static_programs_link_is_told_of_the_prefix(self):
        # No other command of the build names it: not a compile, not another program's link (nor so the
        # compiler's checks, which take the flags every link takes).
        commands = output("ninja", "-C", self.build, "-t", "commands").splitlines()
        told = [c for c in commands if self.prefix in c]
        self.assertEqual(len(told), 1, told)
        self.assertIn(" -o static/min-removals ", told[0])

    def test_the_link_fails_with_the_prefixs_libc_or_start_files_broken(self):
        # Each is taken from the prefix: broken there, the static program does not link.
        output("ar", "rc", os.path.join(self.work, "empty.a"))
        with open(os.path.join(self.work, "broken.o"), "w") as f:
            f.write("not an object file\n")
        library = os.path.join(self.prefix, "lib")
        for what, names, replacement in [
            ("libc.a", ["libc.a"], "empty.a"),
            ("start-up files", START_FILES, "broken.o"),
        ]:
            with self.subTest(what):
                kept = os.path.join(self.work, "kept")
                os.mkdir(kept)
                for name in names:
                    os.replace(os.path.join(library, name), os.path.join(kept, name))
                    shutil.copy(os.path.join(self.work, replacement), os.path.join(library, name))
                if os.path.exists(self.relinked):
                    os.remove(self.relinked)
                argv = ["cmake", "--build", self.build, "--target", "min-removals-static"]
                done = subprocess.run(argv, capture_output=True, text=True)
                for name in names:
                    os.replace(os.path.join(kept, name), os.path.join(library, name))
                os.rmdir(kept)
                self.assertNotEqual(done.returncode, 0, f"linked with {what} broken in the prefix")
        # Mended, it links again, for the other tests.
        done = subprocess.run(argv, capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)


if __name__ == "__main__":
    unittest.main()
