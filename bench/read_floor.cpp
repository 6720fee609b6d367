// The reading floor: the program's way of reading (each byte taken off the
// synced stream buffer, tokens turned into numbers as they pass) and its
// per-answer flush, with no tally, no value buffer and no checks: what reading
// and writing cost by themselves. It writes each value count as its answer.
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
        for (; c >= '0' && c <= '9'; c = input.sbumpc()) {
            magnitude = magnitude * 10 + (c - '0');
        }
        input.sungetc();
        return static_cast<std::int32_t>(minus ? -magnitude : magnitude);
    };
    volatile std::int32_t value = 0; // each value is stored, as the program stores it
    for (std::int32_t tests = next(); tests > 0; --tests) {
        const std::int32_t n = next();
        for (std::int32_t i = 0; i < n; ++i) {
            value = next();
        }
        std::cout << n << '\n' << std::flush;
    }
}
