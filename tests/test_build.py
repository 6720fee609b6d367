"""The build is what its preset says: the compiler, warnings as errors, the standard library, the hardening
and the statically linked program, and on a sanitized build the sanitizers' checks compiled into the
program's own code, read back from CMake's file API and the program rather than taken from the preset's
name. These start no min-removals."""

import json
import os
import re
import unittest

from builds import compile_flags, file_api, link_flags, uninstrumented
from harness import EXE, KIND, ProgramTest, skip_if

BUILD = os.environ["MIN_REMOVALS_BUILD"]
PRESET = os.path.basename(BUILD)
SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The compilers the README accepts, by CMake's name for each family, with the least major version of
# each: it is built and tested with g++ 12 and clang++ 16.
LEAST_MAJOR = {"GNU": 12, "Clang": 16}
# Whether each preset's warnings are errors, its standard library is libc++, it is hardened
# (cmake/Hardening.cmake) and it links a program statically (for the tarball; the Windows build's one
# program). Each is a promise both ways: a build that is not said to be hardened has none of the
# flags. The compiler is the preset's own word (named_compiler).
PRESETS = {
    "release": (False, False, True, True),
    "ci": (True, False, True, True),
    "debug": (True, False, False, False),
    "sanitize": (True, False, False, False),
    "clang": (True, True, False, False),
    "windows": (True, False, False, True),
    "arm64": (True, False, True, True),
}
# The hardening, as the compiler and the linker are given it: each flag is a promise of its own, held here
# apart from the file that adds them, so that a flag dropped there fails.
HARDENING_COMPILE = (
    "-fPIE",
    "-U_FORTIFY_SOURCE",
    "-D_FORTIFY_SOURCE=2",
    "-fstack-protector-strong",
    "-fstack-clash-protection",
)
HARDENING_LINK = ("-pie", "-Wl,-z,relro", "-Wl,-z,now")
# The programs that may be the statically linked one, and the flags that link one so.
PROGRAMS, STATIC = ("min-removals", "min-removals-static"), ("-static", "-static-pie")


def named_compiler(preset: str) -> str | None:
    """The C++ compiler a configure preset names, by itself or through the presets it inherits (its own
    word first, then theirs in order): its CMAKE_CXX_COMPILER, or the one its toolchain file sets. None
    where the choice is left to CMake (CXX, or the compiler CMake finds)."""
    with open(os.path.join(SOURCE, "CMakePresets.json")) as f:
        presets = {p["name"]: p for p in json.load(f)["configurePresets"]}
    found = presets[preset]
    compiler = found.get("cacheVariables", {}).get("CMAKE_CXX_COMPILER")
    if compiler is not None:
        return compiler["value"] if isinstance(compiler, dict) else compiler
    if "toolchainFile" in found:
        with open(found["toolchainFile"].replace("${sourceDir}", SOURCE)) as f:
            return re.search(r"^set\(CMAKE_CXX_COMPILER (\S+)\)$", f.read(), re.M)[1]
    inherits = found.get("inherits", [])
    for parent in [inherits] if isinstance(inherits, str) else inherits:
        compiler = named_compiler(parent)
        if compiler is not None:
            return compiler
    return None


def family(compiler: str) -> str:
    """CMake's name for the family of a compiler named by its program (clang++-16: Clang)."""
    name = os.path.basename(compiler)
    if "clang" in name:
        return "Clang"
    if re.search(r"(^|-)g\+\+(-|$)", name):
        return "GNU"
    raise ValueError(f"{compiler} is of no family the README names")


@skip_if(PRESET not in PRESETS, f"{BUILD} is not a preset's build")
class Build(ProgramTest):
    @classmethod
    def setUpClass(cls):
        cls.api = file_api(BUILD)

    def test_compiled_as_its_preset_says(self):
        # A preset that names its compiler is built by that compiler's family; one that names none, by
        # any the README accepts; either at the family's least major version or a later one.
        warnings_are_errors, libcxx, _, _ = PRESETS[PRESET]
        compiler = self.api.toolchains["CXX"]
        named = named_compiler(PRESET)
        families = [family(named)] if named else sorted(LEAST_MAJOR)
        self.assertIn(compiler["id"], families, f"{PRESET} names {named or 'no compiler'}; built by {compiler}")
        major = int(compiler["version"].split(".")[0])
        self.assertGreaterEqual(major, LEAST_MAJOR[compiler["id"]], compiler)
        flags = compile_flags(self.api.targets["min-removals"], "src/main.cpp")
        self.assertEqual("-Werror" in flags, warnings_are_errors, flags)
        self.assertEqual("-stdlib=libc++" in flags, libcxx, flags)

    def test_hardened_as_its_preset_says(self):
        # Every flag where the preset is hardened, and not one where it is not.
        hardened = PRESETS[PRESET][2]
        program = self.api.targets["min-removals"]
        given = {
            "compile": [f for f in HARDENING_COMPILE if f in compile_flags(program, "src/main.cpp")],
            "link": [f for f in HARDENING_LINK if f in link_flags(program)],
        }
        expected = (
            {"compile": list(HARDENING_COMPILE), "link": list(HARDENING_LINK)}
            if hardened
            else {"compile": [], "link": []}
        )
        self.assertEqual(given, expected, f"{PRESET} is {'' if hardened else 'not '}hardened")

    def test_linked_statically_as_its_preset_says(self):
        static = PRESETS[PRESET][3]
        linked = {t: link_flags(self.api.targets[t]) for t in PROGRAMS if t in self.api.targets}
        self.assertEqual(any(f in STATIC for flags in linked.values() for f in flags), static, linked)

    @skip_if(KIND != "sanitized", "only a sanitized build has them", expected_on=("native", "windows", "qemu"))
    def test_the_sanitizers_checks_are_in_main(self):
        # A flag kept at link time but lost at compile time links the runtime in and checks nothing.
        self.assertEqual(uninstrumented(EXE, ["asan", "ubsan"]), [])


if __name__ == "__main__":
    unittest.main()
