"""What needs root to check of the packages cpack made in the build folder: the tarball's program run
alone in an empty root (chroot), and the packages a user other than root makes from a release's
sources. Run as root, after cpack: `cmake --workflow --preset release-shipped` (or arm64-shipped)."""

import os
import re
import shutil
import subprocess
import tarfile
import tempfile
import unittest

from harness import EMULATOR, WINDOWS, ProgramTest, run, skip_if
from packages import BUILD, PROGRAM, SAMPLE, SOURCE, deb, deb_archive, extract, name, output, read_elf, tarball

NOBODY = "65534:65534"
PACKAGER = "min-removals-packager"
# Not declared expected anywhere: CI runs as root, so a run without it fails there.
needs_root = skip_if(os.geteuid() != 0, "needs root: chroot, and a user of its own to package as")


@skip_if(WINDOWS, "a Windows build makes no Linux packages", expected_on=("windows",))
class AsRoot(ProgramTest):
    def setUp(self):
        self.scratch = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.scratch)
        os.chmod(self.scratch, 0o755)  # mkdtemp's 0700 would keep nobody and the packager out

    @needs_root
    def test_the_tarballs_program_runs_alone_in_an_empty_root(self):
        # With no loader and no library beside it, run by nobody (any user runs a tarball unpacked by
        # root), it gives the .deb's program's answers. A cross build's emulator is copied in beside it
        # to run it, and must be statically linked itself.
        with deb_archive(deb()) as archive:
            deb_program = os.path.join(self.scratch, "deb-program")
            extract(archive, archive.getmember("./usr/" + PROGRAM), deb_program)
        with open(SAMPLE, "rb") as f:
            sample = f.read()
        want = run(sample, program=deb_program)
        self.assertEqual((want.status, want.stderr), (0, ""), want)

        root = os.path.join(self.scratch, "root")
        os.mkdir(root, 0o755)
        top = os.path.basename(tarball()).removesuffix(".tar.gz")
        with tarfile.open(tarball()) as archive:
            extract(archive, archive.getmember(f"{top}/{PROGRAM}"), os.path.join(root, "min-removals"))
        command = ["/min-removals"]
        if EMULATOR:
            emulator = shutil.which(os.path.basename(EMULATOR[0]) + "-static")
            self.assertIsNotNone(emulator, f"no static build of {EMULATOR[0]} (Debian: qemu-user-static)")
            self.assertNotRegex(read_elf(emulator, "--program-headers"), re.compile(r"^ +INTERP ", re.M))
            shutil.copy(emulator, root)
            command.insert(0, "/" + os.path.basename(emulator))
        self.assertEqual(sorted(os.listdir(root)), sorted(os.path.basename(c) for c in command))
        done = run(sample, command=["chroot", f"--userspec={NOBODY}", root, *command])
        self.assertEqual((done.stdout, done.stderr, done.status), (want.stdout, want.stderr, want.status))

    def packager(self):
        """A user of its own, not root, removed at the end if this test added it."""
        if subprocess.run(["id", "-u", PACKAGER], capture_output=True).returncode != 0:
            options = ["--system", "--user-group", "--no-create-home", "--home-dir", "/nonexistent"]
            output("useradd", *options, "--shell", "/usr/sbin/nologin", PACKAGER)
            self.addCleanup(output, "userdel", PACKAGER)
        self.assertNotEqual(output("id", "-u", PACKAGER).strip(), "0")
        return PACKAGER

    @needs_root
    def test_packages_made_by_a_user_from_the_sources_belong_to_root_and_the_changelog_date(self):
        # As a user packages a release's sources: git archive's files (no .git), by a user other than
        # root, without SOURCE_DATE_EPOCH, the build's own preset. Every entry of the .deb belongs to
        # root whoever made it, and every file of both packages is dated by doc/changelog's newest
        # entry. The sources are the working tree's files that git would commit (untracked ones too),
        # as a tree of a scratch index, so that the repository's own index is left alone.
        user = self.packager()
        home = os.path.join(self.scratch, "home")
        os.mkdir(home)
        shutil.chown(home, user, user)
        preset = os.path.basename(BUILD)
        self.assertEqual(os.path.realpath(BUILD), os.path.realpath(os.path.join(SOURCE, "build", preset)))

        def as_user(*argv, cwd=home):
            env = {"PATH": "/usr/local/bin:/usr/bin:/bin", "HOME": home, "LANG": "C.UTF-8"}
            become = ["setpriv", f"--reuid={user}", f"--regid={user}", "--init-groups"]
            return output(*become, "env", "-i", *(f"{k}={v}" for k, v in env.items()), *argv, cwd=cwd)

        git = ["git", "-C", SOURCE, "-c", f"safe.directory={SOURCE}"]
        index = {**os.environ, "GIT_INDEX_FILE": os.path.join(self.scratch, "index")}
        output(*git, "add", "--all", env=index)
        tree = output(*git, "write-tree", env=index).strip()
        sources_tar = os.path.join(self.scratch, "sources.tar")
        output(*git, "archive", "--format=tar", "-o", sources_tar, tree)
        sources = os.path.join(home, "sources")
        as_user("mkdir", sources)
        as_user("tar", "-xf", sources_tar, "-C", sources)
        self.assertFalse(os.path.exists(os.path.join(sources, ".git")))
        self.assertNotIn("SOURCE_DATE_EPOCH", as_user("env"))
        self.assertNotEqual(as_user("id", "-u").strip(), "0")
        as_user("cmake", "--preset", preset, cwd=sources)
        as_user("cmake", "--build", "--preset", preset, cwd=sources)
        as_user("cpack", "--preset", preset, cwd=sources)

        when = int(output("dpkg-parsechangelog", "-l", os.path.join(sources, "doc", "changelog"), "-S", "Timestamp"))
        made = os.path.join(sources, "build", preset)
        (made_deb,) = [os.path.join(made, f) for f in os.listdir(made) if re.fullmatch(r"min-removals_.*\.deb", f)]
        (made_tarball,) = [
            os.path.join(made, f) for f in os.listdir(made) if re.fullmatch(r"min-removals-.*\.tar\.gz", f)
        ]
        parts = [
            ("the .deb's files", deb_archive(made_deb)),
            ("the .deb's control files", deb_archive(made_deb, "ctrl")),
        ]
        for what, archive in parts:
            with archive:
                members = archive.getmembers()
                self.assertNotEqual(members, [], what)
                for member in members:
                    with self.subTest(what, member=name(member)):
                        owner = (member.uid, member.gid, member.uname, member.gname)
                        self.assertEqual(owner, (0, 0, "root", "root"))
                        self.assertEqual(member.mtime, when)
        with tarfile.open(made_tarball) as archive:
            members = archive.getmembers()
            self.assertNotEqual(members, [])
            for member in members:
                with self.subTest("the tarball's files", member=member.name):
                    self.assertEqual(member.mtime, when)


if __name__ == "__main__":
    unittest.main()
