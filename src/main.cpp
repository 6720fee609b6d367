// min-removals: for each test case on standard input, print the fewest values
// to remove so that all remaining values are equal.
//
// Input: a test count T, then T test cases, each a value count n followed by
// n values; all are 32-bit signed decimal integers separated by whitespace.
// Output: one line per test case, n minus the highest number of times any one
// value occurs, written and flushed as soon as the test case's last value has
// been read. Nothing after the last test case is read.
//
// Malformed input stops the run: the answers before it stay written, one line
// "min-removals: line L: WHERE: PROBLEM" goes to standard error (without the
// line when the input ends too early), and the exit status is 1.

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>
#include <map>
#include <memory_resource>
#include <new>
#include <vector>

int main()
{
    using Traits = std::char_traits<char>;
    constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t highest = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t reserve_limit = 1 << 24; // values; 64 MiB of address space

    // Whitespace is skipped by `read` below, straight on the stream buffer:
    // its sbumpc() and sgetc() go without the sentry that istream members
    // build, which would flush the tied std::cout on every call. Extraction
    // then starts right at a token and need not look for whitespace again.
    std::streambuf& input = *std::cin.rdbuf();
    std::cin.unsetf(std::ios_base::skipws);

    // Where reading stands, for diagnostics only.
    std::int64_t line = 1;
    std::int32_t case_number = 0;  // 1-based; 0 while the test count is read
    std::int32_t value_number = 0; // 1-based; 0 while a value count is read

    const char* const end_of_input = "unexpected end of input";

    // The C locale's whitespace: space, \t, \n, \v, \f, \r.
    const auto is_space = [](int c) { return c == ' ' || (c >= '\t' && c <= '\r'); };

    // Reads the next token into `out` by formatted extraction. A token runs
    // to the next whitespace, so "12abc" or "1.5" are refused whole rather
    // than read as 12 or 1. Returns nullptr on success, otherwise the problem.
    const auto read = [&](std::int32_t& out) -> const char* {
        // Skipping here rather than in the extraction also tells the end of
        // the input apart from a token that fails to parse (a lone "-").
        int c = input.sbumpc();
        while (is_space(c)) {
            if (c == '\n') {
                ++line;
            }
            c = input.sbumpc();
        }
        if (Traits::eq_int_type(c, Traits::eof())) {
            return end_of_input;
        }
        input.sungetc(); // the token's first character, back for the extraction
        if (!(std::cin >> out)) {
            // A failed extraction stores the nearest limit when the number is
            // too large in magnitude, and 0 when there was no number at all.
            return out == lowest || out == highest ? "number out of the 32-bit signed range"
                                                   : "not a decimal integer";
        }
        // The character after the token was already looked at by the
        // extraction, so this never waits for more input.
        c = input.sgetc();
        if (!Traits::eq_int_type(c, Traits::eof()) && !is_space(c)) {
            return "not a decimal integer";
        }
        return nullptr;
    };

    // Says what was wrong and where, on one line of standard error. The line
    // is left out at the end of the input, where it would only count lines.
    const auto report = [&](const char* problem) {
        char at_line[32] = "";
        if (problem != end_of_input) {
            std::snprintf(at_line, sizeof at_line, "line %lld: ", static_cast<long long>(line));
        }
        if (case_number == 0) {
            std::fprintf(stderr, "min-removals: %stest count: %s\n", at_line, problem);
        } else if (value_number == 0) {
            std::fprintf(stderr, "min-removals: %stest case %ld: value count: %s\n", at_line,
                         static_cast<long>(case_number), problem);
        } else {
            std::fprintf(stderr, "min-removals: %stest case %ld: value %ld: %s\n", at_line,
                         static_cast<long>(case_number), static_cast<long>(value_number), problem);
        }
        return 1;
    };

    std::int32_t tests = 0;
    if (const char* problem = read(tests)) {
        return report(problem);
    }
    if (tests < 0) {
        return report("must not be negative");
    }

    try {
        while (case_number < tests) {
            ++case_number;
            value_number = 0;

            // Everything this test case holds comes from one arena, released
            // with it at the end of the iteration: allocation is a pointer
            // bump, tree nodes lie side by side, and small test cases never
            // reach the heap at all.
            std::array<std::byte, 4096> first_block;
            std::pmr::monotonic_buffer_resource arena(first_block.data(), first_block.size());

            // How often each value has occurred in this test case.
            std::pmr::map<std::int32_t, std::int32_t> tally(&arena);

            std::int32_t count = 0;
            if (const char* problem = read(count)) {
                return report(problem);
            }
            if (count < 0) {
                return report("must not be negative");
            }

            // The values, in input order. The reservation only sets address
            // space aside: pages are touched as values arrive, so a huge
            // claimed count with few values behind it costs next to nothing.
            // Past the limit the buffer grows with the values read.
            std::pmr::vector<std::int32_t> values(&arena);
            values.reserve(static_cast<std::size_t>(std::min(count, reserve_limit)));
            while (value_number < count) {
                ++value_number;
                std::int32_t& value = values.emplace_back();
                if (const char* problem = read(value)) {
                    return report(problem);
                }
                ++tally[value];
            }

            std::int32_t top = 0;
            for (const auto& [value, times] : tally) {
                top = std::max(top, times);
            }

            // A full disk or a closed output must not pass as success.
            errno = 0;
            std::cout << count - top << '\n' << std::flush;
            if (!std::cout) {
                const int error = errno;
                std::fprintf(stderr, "min-removals: write error%s%s\n", error != 0 ? ": " : "",
                             error != 0 ? std::strerror(error) : "");
                return 1;
            }
        }
    } catch (const std::bad_alloc&) {
        // fprintf to the unbuffered stderr needs no heap memory.
        std::fprintf(stderr, "min-removals: test case %ld: out of memory\n",
                     static_cast<long>(case_number));
        return 1;
    }
    return 0;
}
