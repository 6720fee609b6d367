"""What cpack made in the build folder (MIN_REMOVALS_BUILD), found and read for the suites that check
the packages: the .deb and the .tar.gz, their members read with tarfile."""

import glob
import io
import os
import subprocess
import tarfile

BUILD = os.environ.get("MIN_REMOVALS_BUILD", "")
SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SAMPLE = os.path.join(SOURCE, "examples", "sample.txt")
# Where a program sits in the .deb (under usr/) and in the tarball (under its top folder).
PROGRAM = "bin/min-removals"


def one(pattern: str) -> str:
    """The one file in the build folder that matches a glob; more or none is a fault of the packaging."""
    found = glob.glob(os.path.join(BUILD, pattern))
    if len(found) != 1:
        raise AssertionError(f"not one {pattern} in {BUILD}: {found}")
    return found[0]


def deb() -> str:
    return one("min-removals_*.deb")


def tarball() -> str:
    return one("min-removals-*-Linux-*.tar.gz")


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
