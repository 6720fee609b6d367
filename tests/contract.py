"""What the manual page, the program's contract, states and the tests take from it rather than repeat: how many
bytes of a token a message shows. The suites run the program against it, so a figure the manual gets wrong fails
them."""

import os
import re

PAGE = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "doc", "min-removals.1")


def shown_bytes() -> int:
    """The bytes of a token a message shows, as DIAGNOSTICS states it: "a token longer than N bytes cut"."""
    with open(PAGE) as f:
        found = re.findall(r"\ba token longer than (\d+) bytes cut\b", " ".join(f.read().split()))
    if len(found) != 1:
        raise RuntimeError(f"{PAGE} states the cut of a shown token {len(found)} times, not once: {found}")
    return int(found[0])
