"""The build is what its preset says: the compiler, warnings as errors, and on a sanitized build the
sanitizers' checks compiled into the program's own code, read back from CMake's file API and the
program rather than taken from the preset's name. These start no min-removals."""

import os
import unittest

from builds import compile_flags, file_api, uninstrumented
from harness import EXE, KIND, STRICT_SKIPS, ProgramTest, skip_if

BUILD = os.environ["MIN_REMOVALS_BUILD"]
PRESET = os.path.basename(BUILD)
# Each preset's compiler, its major version (the README's g++ 12 and clang++ 16), and whether warnings
# are errors, the standard library is libc++ and the build is hardened (cmake/Hardening.cmake).
PRESETS = {
    "release": ("GNU", 12, False, False, True),
    "ci": ("GNU", 12, True, False, True),
    "debug": ("GNU", 12, True, False, False),
    "sanitize": ("GNU", 12, True, False, False),
    "clang": ("Clang", 16, True, True, False),
    "windows": ("GNU", 12, True, False, False),
    "arm64": ("GNU", 12, True, False, True),
}


@skip_if(PRESET not in PRESETS, f"{BUILD} is not a preset's build")
class Build(ProgramTest):
    @classmethod
    def setUpClass(cls):
        cls.compiler, cls.targets = file_api(BUILD)

    def test_compiled_as_its_preset_says(self):
        compiler, major, warnings_are_errors, libcxx, hardened = PRESETS[PRESET]
        flags = compile_flags(self.targets["min-removals"], "src/main.cpp")
        self.assertEqual(self.compiler["id"], compiler, self.compiler)
        self.assertEqual("-Werror" in flags, warnings_are_errors, flags)
        self.assertEqual("-stdlib=libc++" in flags, libcxx, flags)
        self.assertEqual("-fstack-protector-strong" in flags, hardened, flags)
        version = int(self.compiler["version"].split(".")[0])
        if version != major and not STRICT_SKIPS:
            self.skipTest(f"built by {compiler} {version}; the project is tested with {major}")
        self.assertEqual(version, major, self.compiler)

    @skip_if(KIND != "sanitized", "only a sanitized build has them", expected_on=("native", "windows", "qemu"))
    def test_the_sanitizers_checks_are_in_main(self):
        # A flag kept at link time but lost at compile time links the runtime in and checks nothing.
        self.assertEqual(uninstrumented(EXE, ["asan", "ubsan"]), [])


if __name__ == "__main__":
    unittest.main()
