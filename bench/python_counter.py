"""What many users would write instead: read everything, count with a hash
table, print every answer at the end. It cannot answer before its input ends."""

import sys
from collections import Counter


def main():
    tokens = sys.stdin.buffer.read().split()
    tests, pos, answers = int(tokens[0]), 1, []
    for _ in range(tests):
        n = int(tokens[pos])
        tally = Counter(map(int, tokens[pos + 1 : pos + 1 + n]))
        pos += 1 + n
        answers.append(n - max(tally.values(), default=0))
    sys.stdout.write("".join(f"{a}\n" for a in answers))


main()
