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
// "min-removals: line L: WHERE: PROBLEM" goes to standard error, exit status 1.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iostream>
#include <limits>
#include <map>
#include <new>

int main()
{
    using Traits = std::char_traits<char>;
    constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t highest = std::numeric_limits<std::int32_t>::max();

    // The stream buffer is inspected directly: its sgetc() looks at the next
    // character without the sentry that every istream member builds, which
    // would flush the tied std::cout on each call.
    std::streambuf& input = *std::cin.rdbuf();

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
        // Skip the whitespace here, not in operator>>, so that the end of the
        // input is told apart from a token that fails to parse (a lone "-").
        int c = input.sgetc();
        while (is_space(c)) {
            if (c == '\n') {
                ++line;
            }
            c = input.snextc();
        }
        if (Traits::eq_int_type(c, Traits::eof())) {
            return end_of_input;
        }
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
        char where[96] = "";
        std::size_t used = 0;
        if (problem != end_of_input) {
            used = static_cast<std::size_t>(
                std::snprintf(where, sizeof where, "line %lld: ", static_cast<long long>(line)));
        }
        if (case_number == 0) {
            std::snprintf(where + used, sizeof where - used, "test count");
        } else if (value_number == 0) {
            std::snprintf(where + used, sizeof where - used, "test case %ld: value count",
                          static_cast<long>(case_number));
        } else {
            std::snprintf(where + used, sizeof where - used, "test case %ld: value %ld",
                          static_cast<long>(case_number), static_cast<long>(value_number));
        }
        std::fprintf(stderr, "min-removals: %s: %s\n", where, problem);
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

            // How often each value has occurred in this test case.
            std::map<std::int32_t, std::int32_t> tally;

            std::int32_t count = 0;
            if (const char* problem = read(count)) {
                return report(problem);
            }
            if (count < 0) {
                return report("must not be negative");
            }

            // The values, in input order. A deque grows with the values
            // actually read, so a huge claimed count costs nothing until its
            // values arrive, and growing never copies what is already held.
            std::deque<std::int32_t> values;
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
