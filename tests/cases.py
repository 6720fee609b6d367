"""The tables of cases, as plain data: the tests run them, and the fuzzer starts from their inputs.

Inputs are text whose characters stand for the bytes U+0000 to U+00FF (latin-1). The messages are made of the
problems named below, as the program words them, and of the shown length of a token, as the manual states it: each
is named here once, and the other suites' expected lines are made of these names too."""

from contract import shown_bytes

# The problems a message names.
END_OF_INPUT = "unexpected end of input"
NOT_DECIMAL = "not a decimal integer"
OUT_OF_RANGE = "number out of the 32-bit signed range"
NEGATIVE = "must not be negative"
OUT_OF_MEMORY = "out of memory"
READ_ERROR = "read error"
WRITE_ERROR = "write error"
# How many bytes of a token a message shows; a longer one is cut.
SHOWN = shown_bytes()

# Well-formed input: (what it shows, input, the answers).
ANSWERS = [
    ("no test cases", "0\n", []),
    ("no test cases, and nothing after the count", "0", []),
    ("a test case without values", "1\n0\n", [0]),
    ("empty test cases between others", "3\n0\n2 5 5\n0\n", [0, 0, 0]),
    ("one value", "1\n1\n42\n", [0]),
    ("all equal", "1\n4\n9 9 9 9\n", [0]),
    ("all different", "1\n5\n1 2 3 4 5\n", [4]),
    ("sample batch", "4\n5\n1 2 2 3 2\n3\n7 -7 7\n4\n10 20 30 40\n0\n", [2, 1, 3, 0]),
    ("a value and its negation differ", "1 5 7 -7 7 0 7", [2]),
    ("zero is an ordinary value", "1\n4\n0 0 -0 +0\n", [0]),
    ("signed tokens", "+1\n+3\n-1 +1 1\n", [1]),
    ("leading zeros are decimal", "1\n3\n010 10 0010\n", [0]),
    # A reader that cut the number, once or more, or dropped its digits past some length
    # would count a 0 for its second value, and answer 1.
    ("a value behind thousands of leading zeros", "1 2 7 " + "0" * 5000 + "7", [0]),
    ("ties between top counts", "2\n6\n3 3 1 1 2 2\n5\n-5 9 -5 9 0\n", [4, 3]),
    (
        "the 32-bit limits are ordinary, separate keys",
        "1\n5\n-2147483648 2147483647 -2147483648 -2147483647 2147483646\n",
        [3],
    ),
    # A tally keyed by fewer than 32 bits would count these as one value, or two.
    ("values equal modulo 2^8 or 2^16 are distinct", "1 5 0 65536 -65536 256 -256", [4]),
    ("one token per line", "2\n3\n1\n1\n2\n0\n", [1, 0]),
    ("all tokens on one line", "2 3 1 1 2 0", [1, 0]),
    ("tabs, blank lines and odd breaks", "\n\n2\t3\n\n1\t\t1   2\n\n\n0\n\n", [1, 0]),
    ("CRLF line ends", "2\r\n3\r\n1 1 2\r\n0\r\n", [1, 0]),
    ("vertical tab and form feed separate tokens", "1\v2\f7\v7", [0]),
    ("no newline after the last value", "1\n2\n1 2", [1]),
    # A sign ends the number before it and starts the next.
    ("a minus glued to a number", "1 2 2-3", [1]),
    ("a plus glued to a number", "2 1 5+1 6", [0, 0]),
    ("signs glued in a chain", "1 3 1-1+1", [1]),
    ("the limits glued", "1 2 -2147483648+2147483647", [1]),
    ("counts glued to values", "2+1 5+2 3 3", [0, 0]),
    # Whatever follows the last test case is never read, glued to it or not.
    ("input after the last test case", "1\n2\n3 3\n99 junk 1.5 -", [0]),
    ("an unfinished test case after the last", "1\n1\n5\n4 1 2", [0]),
    ("letters glued to the last value", "1 1 5x", [0]),
    ("hexadecimal after the last value", "1 1 0x10", [0]),
    ("a NUL byte after the last value", "1 1 7\0", [0]),
    ("a decimal point after the last value", "2\n1 4\n1 1.5\n", [0, 0]),
    ("a decimal point after a last value on a later line", "2\n\v\f1 4\t\n2 7 1.0", [0, 1]),
    ("junk glued to a last value count of 0", "1 0abc", [0]),
    ("junk glued to a test count of 0", "0x", []),
    ("a sign glued to the last value", "1 2 4 4-", [0]),
]

# Malformed input: (what it shows, input, the answers written before the fault, the whole line on standard error).
P = "min-removals: "
LONG = "x" + "0" * (SHOWN + 8)  # longer than a message shows, whatever it shows
CASE = P + "line 1: test case 1: value 1: "  # most faults below are here
MALFORMED = [
    # The input ends too early: no line number, no token.
    ("empty input", "", [], P + f"test count: {END_OF_INPUT}"),
    ("blank input", " \n\t\r\n", [], P + f"test count: {END_OF_INPUT}"),
    ("no value count", "2\n1 4\n", [0], P + f"test case 2: value count: {END_OF_INPUT}"),
    ("too few values", "2\n1 4\n3 1 2\n", [0], P + f"test case 2: value 3: {END_OF_INPUT}"),
    (
        "a claimed count far beyond the values",
        "1 2000000000 1 2",
        [],
        P + f"test case 1: value 3: {END_OF_INPUT}",
    ),
    # A token that does not start with an optional sign and a digit, shown up to the next whitespace.
    ("letters", "x\n", [], P + f"line 1: test count: {NOT_DECIMAL}: 'x'"),
    ("letters after digits", "1\n2 12abc 4\n", [], P + f"line 2: test case 1: value 2: {NOT_DECIMAL}: 'abc'"),
    (
        "letters after digits, after an answer",
        "2\n1 1\n2 2abc\n",
        [0],
        P + f"line 3: test case 2: value 2: {NOT_DECIMAL}: 'abc'",
    ),
    (
        "a fault at the end of a line",
        "1\n3\n5 x\n6 7\n",
        [],
        P + f"line 3: test case 1: value 2: {NOT_DECIMAL}: 'x'",
    ),
    ("a decimal point", "1 2 1.5 3", [], P + f"line 1: test case 1: value 2: {NOT_DECIMAL}: '.5'"),
    ("hexadecimal", "1 2 0x10 4", [], P + f"line 1: test case 1: value 2: {NOT_DECIMAL}: 'x10'"),
    ("a trailing sign", "1 2 5- 5", [], P + f"line 1: test case 1: value 2: {NOT_DECIMAL}: '-'"),
    ("a sign glued to letters", "1 2 5+x", [], P + f"line 1: test case 1: value 2: {NOT_DECIMAL}: '+x'"),
    ("a lone plus", "1 1 +", [], CASE + f"{NOT_DECIMAL}: '+'"),
    ("a lone minus before a blank", "1 1 - 3", [], CASE + f"{NOT_DECIMAL}: '-'"),
    ("two signs", "1 1 +-3", [], CASE + f"{NOT_DECIMAL}: '+-3'"),
    ("a fraction after a value count", "1 2.0 1 1", [], CASE + f"{NOT_DECIMAL}: '.0'"),
    ("letters glued to the test count", "3x", [], P + f"line 1: test case 1: value count: {NOT_DECIMAL}: 'x'"),
    # Bytes a terminal would not show are escaped.
    ("a NUL byte", "1 2 7\0 8", [], P + f"line 1: test case 1: value 2: {NOT_DECIMAL}: '\\x00'"),
    (
        "a UTF-8 byte-order mark",
        "\xef\xbb\xbf3\n",
        [],
        P + f"line 1: test count: {NOT_DECIMAL}: '\\xef\\xbb\\xbf3'",
    ),
    ("a no-break space", "1 1 \xa07", [], CASE + f"{NOT_DECIMAL}: '\\xa07'"),
    (
        "an escape sequence",
        "1\n1\n\x1b[2J\n",
        [],
        P + f"line 3: test case 1: value 1: {NOT_DECIMAL}: '\\x1b[2J'",
    ),
    ("DEL", "1 1 \x7f", [], CASE + f"{NOT_DECIMAL}: '\\x7f'"),
    (
        "bytes beside the printable range",
        "1 1 \x01\x1f~\x7f\x80\xff",
        [],
        CASE + f"{NOT_DECIMAL}: '\\x01\\x1f~\\x7f\\x80\\xff'",
    ),
    (
        "the longest a token is shown: every byte escaped, cut",
        "1 1 " + "\x01" * (SHOWN + 1),
        [],
        CASE + f"{NOT_DECIMAL}: '" + "\\x01" * SHOWN + "'...",
    ),
    ("quote and backslash", "1 1 a'b\\c", [], CASE + f"{NOT_DECIMAL}: 'a\\'b\\\\c'"),
    (
        "a token of the shown length is shown whole",
        "1 1 " + "y" * SHOWN,
        [],
        CASE + f"{NOT_DECIMAL}: '" + "y" * SHOWN + "'",
    ),
    ("a long token is cut", "1 1 " + LONG + "\n", [], CASE + f"{NOT_DECIMAL}: '" + LONG[:SHOWN] + "'..."),
    # Numbers outside the 32-bit signed range, shown as their sign and digits.
    ("just above the range", "1 1 2147483648\n", [], CASE + f"{OUT_OF_RANGE}: '2147483648'"),
    ("just below the range", "1 1 -2147483649\n", [], CASE + f"{OUT_OF_RANGE}: '-2147483649'"),
    (
        "far outside, last in the input",
        "1 1 99999999999999999999999",
        [],
        CASE + f"{OUT_OF_RANGE}: '99999999999999999999999'",
    ),
    (
        "a test count out of range",
        "4294967296\n",
        [],
        P + f"line 1: test count: {OUT_OF_RANGE}: '4294967296'",
    ),
    (
        "a long number out of range is cut",
        "1 1 -1" + "0" * (SHOWN + 8) + "\n",
        [],
        CASE + f"{OUT_OF_RANGE}: '" + ("-1" + "0" * SHOWN)[:SHOWN] + "'...",
    ),
    (
        "out of range behind leading zeros, shown with them",
        "1 1 -0002147483649",
        [],
        CASE + f"{OUT_OF_RANGE}: '-0002147483649'",
    ),
    (
        "a number of thousands of digits is shown by its first bytes",
        "1 1 " + "1234567890" * 500,
        [],
        CASE + f"{OUT_OF_RANGE}: '" + ("1234567890" * 500)[:SHOWN] + "'...",
    ),
    (
        "out of range with letters glued",
        "1 1 2147483648x",
        [],
        CASE + f"{OUT_OF_RANGE}: '2147483648'",
    ),
    (
        "far out of range with letters glued",
        "1 1 99999999999abc",
        [],
        CASE + f"{OUT_OF_RANGE}: '99999999999'",
    ),
    # Places past 16 bits and a line number of six digits, each in full.
    (
        "a fault in test case 65,537",
        "65537\n" + "0\n" * 65536 + "x",
        [0] * 65536,
        P + f"line 65538: test case 65537: value count: {NOT_DECIMAL}: 'x'",
    ),
    (
        "a fault at value 65,537",
        "1 65537" + " 5" * 65536 + " x",
        [],
        P + f"line 1: test case 1: value 65537: {NOT_DECIMAL}: 'x'",
    ),
    (
        "a fault on line 100,001",
        "1 1" + "\n" * 100_000 + "x",
        [],
        P + f"line 100001: test case 1: value 1: {NOT_DECIMAL}: 'x'",
    ),
    # Negative counts.
    ("a negative test count", "-1\n", [], P + f"line 1: test count: {NEGATIVE}: '-1'"),
    (
        "a negative value count",
        "2\n0\n-3 1 2 3\n",
        [0],
        P + f"line 3: test case 2: value count: {NEGATIVE}: '-3'",
    ),
    ("a negative value count glued", "1-1", [], P + f"line 1: test case 1: value count: {NEGATIVE}: '-1'"),
    # Lines are counted by LF alone, so CRLF input gets the same line numbers.
    (
        "CRLF line ends before the fault",
        "2\r\n1 4\r\n\r\n2 7 x\r\n",
        [0],
        P + f"line 4: test case 2: value 2: {NOT_DECIMAL}: 'x'",
    ),
    (
        "lone CRs are no line breaks",
        "2\r1 4\r2 7 x\r\n",
        [0],
        P + f"line 1: test case 2: value 2: {NOT_DECIMAL}: 'x'",
    ),
    (
        "other whitespace is no line break",
        "2\n\v\f1 4\t\n2 7 x",
        [0],
        P + f"line 3: test case 2: value 2: {NOT_DECIMAL}: 'x'",
    ),
    # A Ctrl-Z byte is a byte like any other here; on Windows it ends text-mode input (below).
    (
        "a Ctrl-Z byte",
        "2\n1 5\n\x1a1 7\n",
        [0],
        P + f"line 3: test case 2: value count: {NOT_DECIMAL}: '\\x1a1'",
    ),
]

# What differs on Windows: {what: (answers, the line on standard error)}.
ON_WINDOWS = {
    "a Ctrl-Z byte": ([0], P + f"test case 2: value count: {END_OF_INPUT}"),
}
