"""The examples a document shows as transcripts: a command after its prompt, then the lines it shows."""


def transcripts(lines: list[str], prompts: tuple[str, ...], continued: bool = False) -> list[tuple[str, list[str]]]:
    """(command, the lines it shows) for each line that starts with the first of `prompts` after its indent,
    up to a blank line, a line that starts with any of `prompts` or a line indented less. Where `continued`,
    a command ending in a backslash goes on in the line that follows, as in a Unix shell."""
    found = []
    for i, line in enumerate(lines):
        indent = len(line) - len(line.lstrip(" "))
        if not line[indent:].startswith(prompts[0]):
            continue
        command, rest = line[indent + len(prompts[0]) :], lines[i + 1 :]
        while continued and command.endswith("\\") and rest:
            command, rest = command[:-1].rstrip() + " " + rest[0].strip(), rest[1:]
        shown = []
        for following in rest:
            if not following.strip() or following[:indent].strip() or following[indent:].startswith(prompts):
                break
            shown.append(following[indent:])
        found.append((command, shown))
    return found
