"""What cpack made in the build folder (MIN_REMOVALS_BUILD), found and read for the suites that check
the packages: the .deb and the .tar.gz, their members read with tarfile."""

import glob
import io
import os
import re
import shlex
import subprocess
import tarfile
import tempfile

BUILD = os.environ.get("MIN_REMOVALS_BUILD", "")
SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SAMPLE = os.path.join(SOURCE, "examples", "sample.txt")
# Where a program sits in the .deb (under usr/) and in the tarball (under its top folder).
PROGRAM = "bin/min-removals"


def one(pattern: str, build: str = BUILD) -> str:
    """The one file in a build folder (by default the tests') that matches a glob; more or none is a fault
    of the packaging."""
    found = glob.glob(os.path.join(build, pattern))
    if len(found) != 1:
        raise AssertionError(f"not one {pattern} in {build}: {found}")
    return found[0]


def deb(build: str = BUILD) -> str:
    return one("min-removals_*.deb", build)


def tarball(build: str = BUILD) -> str:
    return one("min-removals-*-Linux-*.tar.gz", build)


def output(*argv: str, **kw) -> str:
    """What a command writes on standard output; a failing command raises, with what it said."""
    done = subprocess.run(argv, capture_output=True, text=True, **kw)
    if done.returncode != 0:
        raise AssertionError(f"{' '.join(argv)}: status {done.returncode}\n{done.stdout}{done.stderr}")
    return done.stdout


def read_elf(path: str, *what: str) -> str:
    """What readelf shows of a program (--dynamic, --program-headers...), one entry a line."""
    return output("readelf", "--wide", *what, path)


def deb_archive(path: str, part: str = "fsys") -> tarfile.TarFile:
    """The .deb's files (part "fsys") or its control files ("ctrl"), as the tar archive dpkg-deb gives."""
    data = subprocess.run(["dpkg-deb", f"--{part}-tarfile", path], capture_output=True, check=True).stdout
    return tarfile.open(fileobj=io.BytesIO(data))


def name(member: tarfile.TarInfo) -> str:
    """A .deb member's path without its leading "./"."""
    return member.name.removeprefix("./")


def regular_files(archive: tarfile.TarFile, strip: str) -> dict[str, tarfile.TarInfo]:
    """The archive's regular files by path, `strip` (a leading folder) taken off each, which all must have."""
    files = {}
    for member in archive.getmembers():
        path = name(member)
        if member.isfile():
            if not path.startswith(strip):
                raise AssertionError(f"{path} is not under {strip}")
            files[path.removeprefix(strip)] = member
    return files


def extract(archive: tarfile.TarFile, member: tarfile.TarInfo, to: str):
    """Writes one member's bytes to a file, executable as the archive says."""
    with archive.extractfile(member) as source, open(to, "wb") as target:
        target.write(source.read())
    os.chmod(to, member.mode & 0o777)


# Where each package keeps the notices of the libraries linked into its program (cmake/Notices.cmake).
NOTICES = "share/doc/min-removals/third-party/"


def linked_from(compiler: str, archive: str) -> tuple[str, str]:
    """The Debian package (by its name alone) that holds the archive the compiler links, and its version."""
    path = os.path.realpath(output(compiler, f"-print-file-name={archive}").strip())
    owner = output("dpkg-query", "--search", path).split(": ")[0]
    return owner.split(":")[0], output("dpkg-query", "--show", "--showformat=${Version}", owner)


def upstream(version: str) -> str:
    """A Debian package's version without its epoch and its Debian revision: the library's own."""
    return re.sub(r"-[^-]*$", "", re.sub(r"^\d+:", "", version))


def debian_copyright(package: str) -> bytes:
    with open(f"/usr/share/doc/{package}/copyright", "rb") as f:
        return f.read()


def notice_entries(readme: str) -> dict[str, str]:
    """A notice README's entries ("- " then a library's name and version, and its lines indented below)
    by their first line."""
    return {e.splitlines()[0]: e for e in re.findall(r"^- .*\n(?:  .*\n)*", readme, re.M)}


def linked_files(build: str, program: str) -> list[str]:
    """Every third-party file whose code the link of a built program took, by its real path: each object
    file the linker loaded and each archive it took a member from, read from the linker's own trace
    (-t -t) of that link run again as Ninja runs it, into a folder of its own. The project's objects (by a
    path relative to the build folder, or in it) and linker scripts are left out. The link run again must
    give the program's bytes, so that the trace is of the link that made it."""
    relative = os.path.relpath(program, build)
    command = output("ninja", "-C", build, "-t", "commands", relative).splitlines()[-1]
    argv = shlex.split(re.sub(r"^: && | && :$", "", command))
    with tempfile.TemporaryDirectory() as scratch:
        relinked = os.path.join(scratch, os.path.basename(program))  # MinGW's g++ would add .exe
        # Its side files (the map, an import library) are written there too.
        side = {"-Map=": "map", "--out-implib,": "implib"}
        argv = [
            relinked
            if a == relative
            else re.sub(r"(-Map=|--out-implib,).*", lambda m: m[1] + os.path.join(scratch, side[m[1]]), a)
            for a in argv
        ]
        traced = output(*argv, "-Wl,-t,-t", cwd=build)
        with open(relinked, "rb") as f, open(program, "rb") as g:
            if f.read() != g.read():
                raise AssertionError(f"{shlex.join(argv)} does not link {program} again")
    files = []
    for line in traced.splitlines():
        member = re.fullmatch(r"\((.*)\)(.*)", line)  # (ARCHIVE)MEMBER
        path = member[1] if member else line
        if not os.path.isabs(path) or not os.path.isfile(path):
            continue
        real = os.path.realpath(path)
        if real.startswith(os.path.realpath(build) + os.sep):
            continue
        with open(real, "rb") as f:
            magic = f.read(18)
        # An archive counts by the members taken; a text file is a linker script; an ELF file other than an
        # object (type 1) is a shared library, whose code the program does not hold.
        archive = magic.startswith(b"!<arch>\n")
        if archive and not member or not archive and magic[:8].isascii() and magic[:8].decode().isprintable():
            continue
        if magic.startswith(b"\x7fELF") and magic[16:18] != b"\x01\x00":
            continue
        if real not in files:
            files.append(real)
    return files


class NoticeChecks:
    """For a TestCase of a package whose program is linked statically."""

    def check_notices(self, program: bytes, compiler: str, files: dict[str, bytes], readme: str, linked_in, crlf=False):
        """Each library of `linked_in` (its name in the notice, bytes of its that the program holds, and an
        archive the compiler links it from) that the program holds has its entry in the notice README, of
        the files of the notices folder (`files`, by name): the library's own version and the Debian
        package and version of the archive, and the name of a file that is that package's copyright
        file. The README names every other file of the folder."""
        text = files[readme].decode("utf-8").replace("\r\n", "\n")
        entries = notice_entries(text)
        for name, trace, archive in linked_in:
            with self.subTest(name):
                self.assertIn(trace, program, f"the program holds no {trace!r}: is {name} not linked in?")
                package, version = linked_from(compiler, archive)
                found = [e for first, e in entries.items() if first.startswith(f"- {name} ")]
                self.assertEqual(len(found), 1, f"not one entry for {name} in {readme}: {list(entries)}")
                self.assertEqual(found[0].splitlines()[0], f"- {name} {upstream(version)}, from")
                self.assertIn(f"{archive} (Debian package {package} {version})", found[0])
                named = re.search(r"^  copyright and licence: (\S+)$", found[0], re.M)
                self.assertTrue(named, found[0])
                self.assertIn(named[1], files, f"{readme} names {named[1]}, which the package lacks")
                want = debian_copyright(package)
                if crlf:
                    want = want.replace(b"\n", b"\r\n")
                self.assertEqual(files[named[1]], want, f"{named[1]} is not the copyright file of {package}")
        for name in sorted(set(files) - {readme}):
            with self.subTest(f"{name} named in {readme}"):
                self.assertRegex(text, rf"(?<![\w.-]){re.escape(name)}(?![\w.-])")

    def check_every_linked_file_is_named(self, readme: str, build: str, program: str):
        """Each file whose code the program's link took (linked_files) is named in the notice README's
        entries by its name, with the Debian package that holds it and the package's version."""
        text = readme.replace("\r\n", "\n")
        named = "".join(notice_entries(text).values())
        linked = linked_files(build, program)
        self.assertTrue(linked, f"the link of {program} took no third-party file?")
        for path in linked:
            with self.subTest(path):
                owner = output("dpkg-query", "--search", path).split(": ")[0]
                version = output("dpkg-query", "--show", "--showformat=${Version}", owner)
                self.assertIn(f"{os.path.basename(path)} (Debian package {owner.split(':')[0]} {version})", named)
