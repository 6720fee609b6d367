"""What a build is, read back from what CMake and the compiler made rather than taken from a preset's name:
the toolchain and the compile commands (CMake's file API), and the instrumentation in the program's own code."""

import json
import os
import re
import subprocess

QUERIES = ("codemodel-v2", "toolchains-v1")


def file_api(build: str) -> tuple[dict, dict]:
    """The C++ toolchain and every target's reply, as CMake's file API gives them for a build folder. The
    queries are answered when CMake next configures the folder, which this does first (nothing changes)."""
    query = os.path.join(build, ".cmake", "api", "v1", "query", "client-min-removals", "query.json")
    os.makedirs(os.path.dirname(query), exist_ok=True)
    with open(query, "w") as f:
        json.dump({"requests": [{"kind": k.split("-")[0], "version": int(k[-1])} for k in QUERIES]}, f)
    subprocess.run(["cmake", build], check=True, stdout=subprocess.DEVNULL)
    reply = os.path.join(build, ".cmake", "api", "v1", "reply")

    def read(name):
        with open(os.path.join(reply, name)) as f:
            return json.load(f)

    index = read(max(n for n in os.listdir(reply) if n.startswith("index-")))
    responses = index["reply"]["client-min-removals"]["query.json"]["responses"]
    files = {r["kind"]: r["jsonFile"] for r in responses}
    (cxx,) = [t for t in read(files["toolchains"])["toolchains"] if t["language"] == "CXX"]
    codemodel = read(files["codemodel"])
    targets = {t["name"]: read(t["jsonFile"]) for t in codemodel["configurations"][0]["targets"]}
    return cxx["compiler"], targets


def compile_flags(target: dict, source: str) -> list[str]:
    """The flags with which a target compiles one of its sources (a path relative to the sources' top)."""
    for group in target["compileGroups"]:
        if any(target["sources"][i]["path"] == source for i in group["sourceIndexes"]):
            return [flag for f in group.get("compileCommandFragments", []) for flag in f["fragment"].split()]
    raise KeyError(f"{target['name']} does not compile {source}")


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
