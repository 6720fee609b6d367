"""A change that a row of the planted faults (faults.py) makes: where its text occurs in a file, and the file
with it planted. In a change's text, `...` stands for whatever the line holds there, so that a row finds code
by its name rather than by a figure or a wording that a sound change alters (`chunk_values = ...;`); in what
it becomes, each `...` is what the text's matched, in order."""

import re

# In a change's text, what stands for whatever the line holds there.
ANY = "..."


def occurrences(content: str, text: str) -> list[re.Match]:
    """Where a change's text occurs in a file's content: each `...` in it matches as much of its line as lets
    the rest match (a literal `...` as well)."""
    return list(re.finditer("([^\n]*)".join(map(re.escape, text.split(ANY))), content))


def replaced(content: str, found: re.Match, becomes: str) -> str:
    """The content with the text found replaced by what it becomes, each `...` in that by what the text's
    matched, in order."""
    parts = becomes.split(ANY)
    if len(parts) > 1 and len(parts) - 1 != len(found.groups()):
        raise RuntimeError(f"{becomes!r} has {len(parts) - 1} '...', where its text has {len(found.groups())}")
    new = parts[0] + "".join(matched + part for matched, part in zip(found.groups(), parts[1:]))
    return content[: found.start()] + new + content[found.end() :]
