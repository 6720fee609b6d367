// The reading floor: the program's way of reading (each byte taken off the
// synced stream buffer, tokens turned into numbers as they pass) and its
// per-answer flush, with no tally, no value buffer and no checks: what reading
// and writing cost by themselves. In place of an answer it writes the
// exclusive or of each test case's values.
#include <cstdint>
#include <iostream>

int main()
{
    std::streambuf& input = *std::cin.rdbuf();
    const auto next = [&input] {
        int c = input.sbumpc();
        while (c == ' ' || (c >= '\t' && c <= '\r')) {
            c = input.sbumpc();
        }
        const bool minus = c == '-';
        if (c == '-' || c == '+') {
            c = input.sbumpc();
        }
        std::int64_t magnitude = 0;
        for (; c >= '0' && c <= '9'; c = input.sbumpc()) { // takes the whitespace after it too
            magnitude = magnitude * 10 + (c - '0');
        }
        return static_cast<std::int32_t>(minus ? -magnitude : magnitude);
    };
    for (std::int32_t tests = next(); tests > 0; --tests) {
        const std::int32_t n = next();
        std::int32_t mix = 0;
        for (std::int32_t i = 0; i < n; ++i) {
            mix ^= next();
        }
        std::cout << mix << '\n' << std::flush;
    }
}
