// The reading floor: what reading and writing cost by themselves. It mirrors
// the reader in src/main.cpp (each byte taken off the synced stream buffer
// once, a number turned into its value as its digits pass, the byte after a
// number held for the next token) and its per-answer flush, with no tally, no
// value buffer and no checks: no peek after the run's last number, no cap on
// a number's digits, which the benchmark's inputs never need. Change it with
// the program's reader. In place of an answer it writes the exclusive or of
// each test case's values.
#include <cstdint>
#include <iostream>

int main()
{
    std::streambuf& input = *std::cin.rdbuf();
    int ahead = input.sbumpc();
    const auto next = [&] {
        int c = ahead;
        while (c == ' ' || (c >= '\t' && c <= '\r')) {
            c = input.sbumpc();
        }
        const bool minus = c == '-';
        if (c == '-' || c == '+') {
            c = input.sbumpc();
        }
        std::int64_t magnitude = 0;
        for (; c >= '0' && c <= '9'; c = input.sbumpc()) {
            magnitude = magnitude * 10 + (c - '0');
        }
        ahead = c;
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
