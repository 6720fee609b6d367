"""What a build is, read back from what CMake and the compiler made rather than taken from a preset's name:
the toolchains, the cache and every target (CMake's file API), the command that compiles a source, and
the instrumentation in the program's own code. The tests and the benchmark read a build through here."""

import fcntl
import functools
import json
import os
import re
import shlex
import subprocess
from dataclasses import dataclass

QUERIES = ("codemodel-v2", "toolchains-v1", "cache-v2")


@dataclass(frozen=True)
class FileApi:
    """A build folder as CMake's file API describes it."""

    folder: str
    toolchains: dict[str, dict]  # each enabled language's compiler (path, id, version), by language
    cache: dict[str, str]  # every cache entry's value, by name
    targets: dict[str, dict]  # every target's reply, by name

    def artifacts(self, target: str) -> list[str]:
        """The files a target builds, as paths."""
        return [os.path.join(self.folder, a["path"]) for a in self.targets[target].get("artifacts", [])]


@functools.cache
def file_api(build: str) -> FileApi:
    """What CMake's file API says of a build folder. The queries are answered when CMake next configures the
    folder, which this does first (nothing changes), under a lock, so that two suites do not configure one
    folder at once."""
    api = os.path.join(build, ".cmake", "api", "v1")
    query = os.path.join(api, "query", "client-min-removals", "query.json")
    os.makedirs(os.path.dirname(query), exist_ok=True)
    with open(os.path.join(api, "lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        with open(query, "w") as f:
            json.dump({"requests": [{"kind": k.split("-")[0], "version": int(k[-1])} for k in QUERIES]}, f)
        subprocess.run(["cmake", build], check=True, stdout=subprocess.DEVNULL)
        reply = os.path.join(api, "reply")

        def read(name):
            with open(os.path.join(reply, name)) as f:
                return json.load(f)

        index = read(max(n for n in os.listdir(reply) if n.startswith("index-")))
        responses = index["reply"]["client-min-removals"]["query.json"]["responses"]
        files = {r["kind"]: r["jsonFile"] for r in responses}
        codemodel = read(files["codemodel"])
        return FileApi(
            folder=build,
            toolchains={t["language"]: t["compiler"] for t in read(files["toolchains"])["toolchains"]},
            cache={e["name"]: e["value"] for e in read(files["cache"])["entries"]},
            targets={t["name"]: read(t["jsonFile"]) for t in codemodel["configurations"][0]["targets"]},
        )


def compile_flags(target: dict, source: str) -> list[str]:
    """The flags with which a target compiles one of its sources (a path relative to the sources' top)."""
    for group in target["compileGroups"]:
        if any(target["sources"][i]["path"] == source for i in group["sourceIndexes"]):
            return [flag for f in group.get("compileCommandFragments", []) for flag in f["fragment"].split()]
    raise KeyError(f"{target['name']} does not compile {source}")


def link_flags(target: dict) -> list[str]:
    """The flags and libraries with which a target is linked, each fragment split as a shell would."""
    return [flag for f in target.get("link", {}).get("commandFragments", []) for flag in shlex.split(f["fragment"])]


def compile_command(build: str, target: str, source: str = "main.cpp") -> list[str]:
    """The command with which the build compiles a source (by its file name) for a target, as Ninja runs
    it in the build folder: the flags the compiler is given, in their order, whoever added them."""
    cache = file_api(build).cache
    if not cache["CMAKE_GENERATOR"].startswith("Ninja"):
        raise AssertionError(f"the compile commands are read from Ninja, not {cache['CMAKE_GENERATOR']}")
    listed = subprocess.run(
        [cache["CMAKE_MAKE_PROGRAM"], "-C", build, "-t", "commands", target], capture_output=True, text=True, check=True
    )
    (command,) = [shlex.split(c) for c in listed.stdout.splitlines() if re.search(rf" -c \S*/{re.escape(source)}$", c)]
    return command


# What each instrumentation's checks call from the code they are compiled into.
INSTRUMENTATION = {
    "asan": re.compile(r"<__asan_report_[a-z0-9_]+(@plt)?>"),  # AddressSanitizer's reports
    "ubsan": re.compile(r"<__ubsan_handle_[a-z0-9_]+_abort(@plt)?>"),  # UBSan's checks that stop the run
    "afl": re.compile(r"<__afl_area_ptr>"),  # AFL++'s edge coverage
}


def main_code(program: str, objdump: str = "objdump") -> str:
    """main and the lambdas defined in it (_ZZ4main...), as objdump disassembles them."""
    listing = subprocess.run(
        [objdump, "--disassemble", "--no-show-raw-insn", program], capture_output=True, text=True, check=True
    ).stdout
    functions = re.findall(r"^[0-9a-f]+ <(?:main|_ZZ4main[^>]*)>:\n(?:.+\n)*", listing, re.M)
    if not functions:
        raise AssertionError(f"{objdump} finds no main in {program}")
    return "".join(functions)


def uninstrumented(program: str, kinds: list[str]) -> list[str]:
    """The instrumentations among `kinds` that main's code does not call into."""
    code = main_code(program)
    return [kind for kind in kinds if not INSTRUMENTATION[kind].search(code)]
