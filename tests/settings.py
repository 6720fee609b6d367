"""The settings the build promises, read from the build files as they are, and a fault made from each: every
setting dropped from each tested build that has it and added to each that lacks it. The settings are the
warnings as errors, the standard library (libc++), the hardening (the option that turns it on, and each flag
that cmake/Hardening.cmake adds) and the statically linked program. The tested builds are those a workflow
preset configures; a setting, a flag or a preset written anew makes its faults here as soon as it is written.

Each fault is a change of one file's text (one preset's own word in CMakePresets.json, where the presets
inherit it, or one line of cmake/Hardening.cmake or of a toolchain file), with the presets whose builds must
show it."""

import ast
import json
import os
import re
import shlex
from dataclasses import dataclass

PRESETS_FILE, HARDENING = "CMakePresets.json", "cmake/Hardening.cmake"
LIBCXX = "-stdlib=libc++"
# A cache variable's value that CMake takes as true.
TRUE = re.compile(r"^(1|ON|YES|TRUE|Y)$", re.I)


@dataclass(frozen=True)
class Fault:
    what: str
    changes: tuple[tuple[str, str, str], ...]  # (path, text, what it becomes)
    presets: tuple[str, ...]  # the builds that must show it
    setting: str  # what the compiler or CMake is given, as a configure that refuses it would name it
    promise: str  # which of the build's promises it breaks: "compiler", "hardening" or "static link"


class Presets:
    """The configure presets of a tree, each by name, as written (`own`, with the text that writes it) and with
    what it inherits (`cache`, `toolchain`)."""

    def __init__(self, top: str):
        self.top = top
        with open(os.path.join(top, PRESETS_FILE)) as f:
            self.text = f.read()
        decoded = json.loads(self.text)
        self.own = {p["name"]: p for p in decoded["configurePresets"]}
        # The text of each, found by decoding the list where it is written.
        self.written, decoder = {}, json.JSONDecoder()
        at = self.text.index("[", self.text.index('"configurePresets"')) + 1
        while True:
            at = len(self.text) - len(self.text[at:].lstrip(" \t\r\n,"))
            if self.text[at] == "]":
                break
            preset, end = decoder.raw_decode(self.text, at)
            self.written[preset["name"]] = self.text[at:end]
            at = end
        self.tested = list(
            dict.fromkeys(
                s["name"] for w in decoded.get("workflowPresets", []) for s in w["steps"] if s["type"] == "configure"
            )
        )

    def parents(self, name: str) -> list[str]:
        inherits = self.own[name].get("inherits", [])
        return [inherits] if isinstance(inherits, str) else inherits

    def cache(self, name: str) -> dict[str, str]:
        """Its cache variables: its own word first, then its parents' in order, as CMake takes them."""
        values = {}
        for parent in reversed(self.parents(name)):
            values.update(self.cache(parent))
        for variable, value in self.own[name].get("cacheVariables", {}).items():
            values[variable] = value["value"] if isinstance(value, dict) else value
        return values

    def toolchain(self, name: str) -> str | None:
        """The path of its toolchain file in the tree, if it has one."""
        if "toolchainFile" in self.own[name]:
            return self.own[name]["toolchainFile"].replace("${sourceDir}/", "")
        return next((t for t in map(self.toolchain, self.parents(name)) if t is not None), None)

    def with_own(self, name: str, **values: str) -> tuple[str, str, str]:
        """The change that sets cache variables in the preset's own word."""
        changed = json.loads(self.written[name])
        changed.setdefault("cacheVariables", {}).update(values)
        return (PRESETS_FILE, self.written[name], json.dumps(changed))

    def flags(self, name: str, variable: str) -> list[str]:
        return shlex.split(self.cache(name).get(variable, ""))


def truthy(value: str | None) -> bool:
    return value is not None and TRUE.match(value) is not None


# The commands cmake/Hardening.cmake may use that add no setting of their own.
QUIET = re.compile(r"^(include\(CheckPIESupported\)|check_pie_supported\([^)]*\))$")


def hardening_flags(top: str) -> list[tuple[str, str, str, str, str | None]]:
    """Each setting cmake/Hardening.cmake adds, as (what the compiler and linker are given, as the faults name it;
    what a configure that refuses it would name; the command that adds it; that command without it; the cache
    variable that would add it to one preset's build: its flags' variable, or None where the setting is itself a
    cache variable). A command it does not know how to read stops it: a setting written
    some other way would have no faults."""
    with open(os.path.join(top, HARDENING)) as f:
        text = re.sub(r"#.*", "", f.read())
    found = []
    for command in re.findall(r"^\w+\([^)]*\)", text, re.M):
        name, arguments = command[:-1].split("(", 1)
        arguments = arguments.split()
        if name in ("add_compile_options", "add_link_options"):
            for argument in arguments:
                without = f"{name}({' '.join(a for a in arguments if a != argument)})"
                if name == "add_compile_options":
                    found.append((argument, argument, command, without, "CMAKE_CXX_FLAGS"))
                else:
                    # LINKER:a,b is what the compiler passes to the linker: -Wl,a,b.
                    flag = re.sub(r"^LINKER:", "-Wl,", argument)
                    found.append((flag, flag, command, without, "CMAKE_EXE_LINKER_FLAGS"))
        elif command == "set(CMAKE_POSITION_INDEPENDENT_CODE ON)":
            variable, without = "CMAKE_POSITION_INDEPENDENT_CODE", command.replace(" ON)", " OFF)")
            found.append(("-fPIE and -pie", variable, command, without, None))
        elif not QUIET.match(command):
            raise ValueError(f"{HARDENING}: the faults of its settings are not made from {command!r}")
    leftover = re.sub(r"^\w+\([^)]*\)", "", text, flags=re.M).strip()
    if leftover:
        raise ValueError(f"{HARDENING}: the faults of its settings are not made from {leftover[:80]!r}")
    return found


def faults(top: str) -> list[Fault]:
    """Every setting's fault in each direction, for the tested builds of the tree at `top`."""
    presets = Presets(top)
    made = []

    def toolchain_static(name):
        # A toolchain that links every program statically (the Windows build's): its line that says so.
        path = presets.toolchain(name)
        if path is None:
            return None
        with open(os.path.join(top, path)) as f:
            line = re.search(r'^set\(CMAKE_EXE_LINKER_FLAGS_INIT "([^"]*)"\)$', f.read(), re.M)
        return (path, line) if line and "-static" in line[1].split() else None

    for name in presets.tested:
        cache = presets.cache(name)
        for what, variable, promise in (
            ("warnings as errors", "CMAKE_COMPILE_WARNING_AS_ERROR", "compiler"),
            ("hardening", "MIN_REMOVALS_HARDENED", "hardening"),
        ):
            has = truthy(cache.get(variable))
            change = presets.with_own(name, **{variable: "OFF" if has else "ON"})
            made.append(
                Fault(f"{what} {'dropped from' if has else 'added to'} {name}", (change,), (name,), variable, promise)
            )
        has = LIBCXX in presets.flags(name, "CMAKE_CXX_FLAGS")
        values = {
            variable: " ".join([f for f in presets.flags(name, variable) if f != LIBCXX] + ([] if has else [LIBCXX]))
            for variable in ("CMAKE_CXX_FLAGS", "CMAKE_EXE_LINKER_FLAGS")
        }
        change = presets.with_own(name, **values)
        made.append(
            Fault(f"libc++ {'dropped from' if has else 'added to'} {name}", (change,), (name,), LIBCXX, "compiler")
        )
        by_toolchain = toolchain_static(name)
        if by_toolchain is not None:
            path, line = by_toolchain
            flags = " ".join(f for f in line[1].split() if f != "-static")
            change = (path, line[0], f'set(CMAKE_EXE_LINKER_FLAGS_INIT "{flags}")')
            made.append(Fault(f"the static link dropped from {name}", (change,), (name,), "-static", "static link"))
        else:
            has = truthy(cache.get("MIN_REMOVALS_STATIC"))
            change = presets.with_own(name, MIN_REMOVALS_STATIC="OFF" if has else "ON")
            made.append(
                Fault(
                    f"the static link {'dropped from' if has else 'added to'} {name}",
                    (change,),
                    (name,),
                    "MIN_REMOVALS_STATIC",
                    "static link",
                )
            )
    hardened = tuple(n for n in presets.tested if truthy(presets.cache(n).get("MIN_REMOVALS_HARDENED")))
    for flag, setting, line, without, variable in hardening_flags(top):
        made.append(
            Fault(f"{flag} dropped from the hardening", ((HARDENING, line, without),), hardened, setting, "hardening")
        )
        for name in presets.tested:
            if name in hardened:
                continue
            if variable is None:
                change = presets.with_own(name, **{setting: "ON"})
            else:
                change = presets.with_own(name, **{variable: " ".join([*presets.flags(name, variable), setting])})
            made.append(Fault(f"{flag} added to {name}", (change,), (name,), setting, "hardening"))
    return made


def promised(top: str) -> dict:
    """The promises the build's suite holds the builds to (its PRESETS and HARDENING_* tables), read from
    tests/test_build.py as written, without starting it."""
    with open(os.path.join(top, "tests", "test_build.py")) as f:
        tree = ast.parse(f.read())
    names = ("PRESETS", "HARDENING_COMPILE", "HARDENING_LINK")
    return {
        node.targets[0].id: ast.literal_eval(node.value)
        for node in tree.body
        if isinstance(node, ast.Assign) and isinstance(node.targets[0], ast.Name) and node.targets[0].id in names
    }


def unmade(top: str, made: list[Fault]) -> list[str]:
    """The faults that the build's suite's promises call for and the rule did not make: each promised setting of
    each preset, in the direction the suite holds it, and each promised flag dropped and added."""
    tables, whats = promised(top), {f.what for f in made}
    wanted = []
    for preset, held in tables["PRESETS"].items():
        for setting, has in zip(("warnings as errors", "libc++", "hardening", "the static link"), held):
            wanted.append(f"{setting} {'dropped from' if has else 'added to'} {preset}")
    dropped = [
        w.removesuffix(" dropped from the hardening") for w in whats if w.endswith(" dropped from the hardening")
    ]
    for flag in (*tables["HARDENING_COMPILE"], *tables["HARDENING_LINK"]):
        named = [d for d in dropped if flag in d.split(" and ")]
        wanted.append(f"{named[0] if named else flag} dropped from the hardening")
        unhardened = [preset for preset, held in tables["PRESETS"].items() if not held[2]]
        wanted += [f"{named[0] if named else flag} added to {preset}" for preset in unhardened]
    return [w for w in dict.fromkeys(wanted) if w not in whats]
