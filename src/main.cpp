// min-removals: for each test case on standard input, print the fewest values
// to remove so that all remaining values are equal.
//
// Input: the test count T, then T test cases, each the value count n followed
// by n values. Every token is a number as `std::cin >> int` takes it:
// whitespace skipped, an optional sign, decimal digits, in the 32-bit signed
// range. The first byte that is not a digit ends the number and belongs to what
// follows, so "2-3" is two numbers. Nothing after the last test case is taken
// from the stream (from a pipe, the C library may have read ahead into it).
// Output: one line per test case, n minus the highest number of times any one
// value occurs, written and flushed as soon as the test case's last value has
// been read.
//
// A fault stops the run: the answers before it stay written, one line goes to
// standard error, and the exit status is 1. The line is one of
//   min-removals: line L: PLACE: PROBLEM: 'TOKEN'   a malformed number or count
//   min-removals: PLACE: unexpected end of input    the input ends too early
//   min-removals: test case K: out of memory
//   min-removals: read error: REASON                (and write error; REASON
//                                                   when the system gives one)
// where PLACE is "test count", "test case K: value count" or "test case K:
// value I", and TOKEN shows the first `shown_bytes` bytes of the token.
//
// The parts of main, in order:
//   1. Where reading stands: the line, the place, the token as shown, and the
//      problems a message can name.
//   2. The reader: `read_number` scans one number off `input`, std::cin's
//      stream buffer, starting with the byte held over from the number before
//      (`ahead`, `holding`), with `is_space` and `is_digit` to sort bytes and
//      `read_has_failed` to tell a failed read from the end of the input;
//      `read_count` reads one that must not be negative.
//   3. The reports: `report_fault` and `report_io_error` write the one line
//      on standard error and give the exit status.
//   4. The loop: the test count, then per test case the tally on its arena,
//      the value count, the values in their chunks as they are counted, the
//      top count, and the answer, written, flushed and checked.
//   5. Memory running out: reported with the test case it happened in.

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <memory_resource>
#include <new>
#include <vector>

int main()
{
    constexpr int eof = std::char_traits<char>::eof();

    // 1. Where reading stands, for messages.
    std::int64_t line = 1;         // counted by line feeds
    std::int32_t case_number = 0;  // 1-based; 0 while the test count is read
    std::int32_t value_number = 0; // 1-based; 0 while a value count is read

    // The token last read: its line, its length so far, and as many of its
    // bytes as a message shows.
    constexpr std::size_t shown_bytes = 32;
    std::int64_t token_line = 1;
    std::array<char, shown_bytes> shown{};
    std::size_t token_length = 0;

    // The problems. The pointers double as tags for `report_fault`.
    const char* const end_of_input = "unexpected end of input";
    const char* const read_failed = "read error";
    const char* const not_decimal = "not a decimal integer";
    const char* const out_of_range = "number out of the 32-bit signed range";
    const char* const negative = "must not be negative";
    int read_errno = 0; // the reason for `read_failed`

    // 2. The reader. Bytes are taken straight off the stream buffer, one
    // sbumpc() per byte: no sentry per call, and every byte of a token passes
    // through here so that a message can show it. The streams are left as
    // the process starts with them: synced with C stdio, buffered, std::cin
    // tied to std::cout. The tie never acts, since nothing here constructs
    // std::cin's sentry; each answer is flushed as it is written instead.
    std::streambuf& input = *std::cin.rdbuf();

    // The byte that ended the last number, when it was taken from the input:
    // it belongs to the next token, which starts with it.
    int ahead = eof;
    bool holding = false;

    // The C locale's whitespace: space, \t, \n, \v, \f, \r.
    const auto is_space = [](int c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    const auto is_digit = [](int c) { return c >= '0' && c <= '9'; };

    // The stream buffer reports the end of the input and a failed read alike;
    // the C standard input's error indicator tells them apart, and this keeps
    // the reason. (The streams are synced with C stdio, so every byte comes
    // through stdin.)
    const auto read_has_failed = [&] {
        if (std::ferror(stdin) == 0) {
            return false;
        }
        read_errno = errno;
        return true;
    };

    // Reads the next number into `number`; returns nullptr, or the problem.
    //
    // After a number that may be the run's last (`may_be_last`), the byte
    // after it is only looked at, never taken, so that nothing after the last
    // test case is read: a file is left just after it. (Taking the byte and
    // putting it back would not do: some standard libraries keep a put-back
    // byte to themselves, and the C stream's position stays past it.)
    //
    // Inlined wherever it is called, by the attribute (GCC's and clang's):
    // it is the path of every value, and where values repeat a call per
    // value is a tenth of the program's instructions. Laid out by hand,
    // since clang-format 14 cannot lay out an attribute of a lambda.
    // clang-format off
    const auto read_number = [&](std::int32_t& number, bool may_be_last)
        __attribute__((always_inline)) -> const char* {
        // clang-format on
        int c = holding ? ahead : input.sbumpc();
        holding = false;
        while (is_space(c)) {
            if (c == '\n') {
                ++line;
            }
            c = input.sbumpc();
        }
        if (c == eof) {
            return read_has_failed() ? read_failed : end_of_input;
        }

        token_line = line;
        token_length = 0;
        bool looked = false; // whether `c` is only looked at, not taken
        const auto take_and_move_on = [&] {
            if (token_length < shown_bytes) {
                shown[token_length] = static_cast<char>(c);
            }
            ++token_length;
            if (!may_be_last) {
                c = input.sbumpc();
            } else {
                c = looked ? input.snextc() : input.sgetc();
                looked = true;
            }
        };

        const bool minus = c == '-';
        if (c == '-' || c == '+') {
            take_and_move_on();
        }
        if (!is_digit(c)) {
            // No number here: the token is shown up to the next whitespace,
            // as far as a message shows it.
            while (c != eof && !is_space(c) && token_length <= shown_bytes) {
                take_and_move_on();
            }
            return c == eof && read_has_failed() ? read_failed : not_decimal;
        }
        // The magnitude of the lowest value; any more is out of range anyway.
        constexpr std::int64_t beyond = std::int64_t{1} << 31;
        std::int64_t magnitude = 0;
        do {
            magnitude = std::min(magnitude * 10 + (c - '0'), beyond + 1);
            take_and_move_on();
        } while (is_digit(c));
        // A failed read must not pass for the end of a number.
        if (c == eof && read_has_failed()) {
            return read_failed;
        }
        holding = !looked;
        ahead = c;

        if (magnitude > (minus ? beyond : beyond - 1)) {
            return out_of_range;
        }
        number = static_cast<std::int32_t>(minus ? -magnitude : magnitude);
        return nullptr;
    };

    const auto read_count = [&](std::int32_t& count, bool may_be_last) -> const char* {
        const char* const problem = read_number(count, may_be_last);
        return problem == nullptr && count < 0 ? negative : problem;
    };

    // 3. The reports. A failed read or write of a standard stream; returns the
    // exit status.
    const auto report_io_error = [](const char* what, int error) {
        std::fprintf(stderr, "min-removals: %s%s%s\n", what, error != 0 ? ": " : "",
                     error != 0 ? std::strerror(error) : "");
        return 1;
    };

    // The one line for a fault of the input, saying where it arose; returns
    // the exit status. The line number is left out at the end of the input,
    // where it would only count lines.
    const auto report_fault = [&](const char* problem) {
        if (problem == read_failed) {
            return report_io_error(read_failed, read_errno);
        }
        char at_line[32] = "";
        char place[64] = "test count";
        // ": '", each shown byte escaped as at most four ("\\xHH"), then "'..." and the NUL.
        char quoted[sizeof ": '" - 1 + 4 * shown_bytes + sizeof "'..."] = "";
        if (problem != end_of_input) {
            std::snprintf(at_line, sizeof at_line,
                          "line %lld: ", static_cast<long long>(token_line));

            // The token, quoted; bytes that are not printable ASCII are
            // escaped, so that none reaches the user's terminal raw.
            char* out = quoted;
            *out++ = ':';
            *out++ = ' ';
            *out++ = '\'';
            for (std::size_t i = 0; i < std::min(token_length, shown_bytes); ++i) {
                const auto byte = static_cast<unsigned char>(shown[i]);
                if (byte == '\'' || byte == '\\') {
                    *out++ = '\\';
                    *out++ = static_cast<char>(byte);
                } else if (byte >= 0x20 && byte < 0x7f) {
                    *out++ = static_cast<char>(byte);
                } else {
                    out += std::snprintf(out, 5, "\\x%02x", static_cast<unsigned>(byte));
                }
            }
            std::strcpy(out, token_length > shown_bytes ? "'..." : "'");
        }
        if (case_number != 0 && value_number == 0) {
            std::snprintf(place, sizeof place, "test case %ld: value count",
                          static_cast<long>(case_number));
        } else if (case_number != 0) {
            std::snprintf(place, sizeof place, "test case %ld: value %ld",
                          static_cast<long>(case_number), static_cast<long>(value_number));
        }
        std::fprintf(stderr, "min-removals: %s%s: %s%s\n", at_line, place, problem, quoted);
        return 1;
    };

    // 4. The loop: one iteration per test case, the test count lowered by one
    // each time.
    std::int32_t test_count = 0;
    if (const char* problem = read_count(test_count, true)) {
        return report_fault(problem);
    }
    try {
        while (test_count-- != 0) {
            ++case_number;
            value_number = 0;
            const bool last_case = test_count == 0;

            // How often each value has occurred in this test case. Its nodes
            // come from an arena released with it at the end of the
            // iteration: allocation is a pointer bump, nodes carry no
            // allocator header, and a small test case never leaves the block
            // on the stack.
            std::array<std::byte, 4096> tally_block;
            std::pmr::monotonic_buffer_resource tally_arena(tally_block.data(), tally_block.size());
            std::pmr::map<std::int32_t, std::int32_t> tally(&tally_arena);

            std::int32_t value_count = 0;
            if (const char* problem = read_count(value_count, last_case)) {
                return report_fault(problem);
            }

            // The test case itself: its values, in input order, held until
            // its answer is written, as the manual page promises. The answer
            // needs only the tally, so nothing reads them back; they are kept
            // for that promise, not by oversight. They go into chunks as they
            // arrive, and a value is never moved. A chunk holds what the value
            // count says is left, up to `chunk_values`: the count is trusted
            // no further than one chunk ahead.
            constexpr std::size_t chunk_values = 16 * 1024; // all a false count can cost
            std::vector<std::unique_ptr<std::int32_t[]>> value_chunks;
            std::int32_t* next_value = nullptr;
            std::int32_t* chunk_end = nullptr;
            while (value_number < value_count) {
                ++value_number;
                std::int32_t value = 0;
                // Two calls, so that the copy inlined for every value but the
                // run's last takes the byte after its number without asking.
                if (const char* problem = last_case && value_number == value_count
                                              ? read_number(value, true)
                                              : read_number(value, false)) {
                    return report_fault(problem);
                }
                if (next_value == chunk_end) {
                    const std::size_t size = std::min(
                        chunk_values, static_cast<std::size_t>(value_count - value_number) + 1);
                    auto& chunk = value_chunks.emplace_back(
                        std::make_unique_for_overwrite<std::int32_t[]>(size));
                    next_value = chunk.get();
                    chunk_end = next_value + size;
                }
                *next_value++ = value;
                ++tally[value];
            }

            // The top count: one pass over the tally, in ascending order.
            std::int32_t top = 0;
            for (const auto& [value, times] : tally) {
                top = std::max(top, times);
            }

            // Checked after every answer: a full disk or a closed output must
            // not pass as success, and the run stops at the first failure.
            errno = 0;
            std::cout << value_count - top << '\n' << std::flush;
            if (!std::cout) {
                return report_io_error("write error", errno);
            }
        }
    } catch (const std::bad_alloc&) {
        // 5. Memory running out. The line is formatted by fprintf alone, which
        // asks for no memory of ours; stderr is not fully buffered, so it goes
        // out at once.
        std::fprintf(stderr, "min-removals: test case %ld: out of memory\n",
                     static_cast<long>(case_number));
        return 1;
    }
    return 0;
}
