// min-removals: for each test case on standard input, print the fewest values
// to remove so that all remaining values are equal.
//
// Input: the test count T, then T test cases, each the value count n followed
// by n values; all are 32-bit signed decimal integers separated by whitespace.
// Output: one line per test case, n minus the highest number of times any one
// value occurs, written and flushed as soon as the test case's last value has
// been read. Nothing after the last test case is interpreted.
//
// Malformed input stops the run: the answers before it stay written, one line
// "min-removals: line L: WHERE: PROBLEM: 'TOKEN'" goes to standard error, and
// the exit status is 1. A failed read or write is reported the same way, as
// "min-removals: read error: REASON" or "min-removals: write error: REASON".

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iostream>
#include <map>
#include <memory_resource>
#include <new>
#include <span>

// Tree nodes live on memory that Linux may back with transparent huge pages:
// distinct-heavy test cases spend most of their time on cache and TLB misses
// along the tree's paths, and a 2 MiB page needs one TLB entry where 4 KiB
// pages need 512. This is the program's one system interface beyond the
// standard streams. Where it is absent (another system, or a libc without
// madvise's huge-page hint) the program still builds, and takes its memory
// from the heap alone.
#if defined(__linux__) && __has_include(<sys/mman.h>)
#include <sys/mman.h>
#if defined(MADV_HUGEPAGE)
#define MIN_REMOVALS_HUGE_PAGES 1
#endif
#endif

int main()
{
    using Traits = std::char_traits<char>;

    // Tokens are scanned straight off the stream buffer, one sbumpc() per
    // byte: no sentry per call, and every byte of a token passes through here
    // so that a message can show it. The streams keep their defaults: synced
    // with C stdio, std::cin tied to std::cout, buffering untouched.
    std::streambuf& input = *std::cin.rdbuf();

    // Where reading stands, for diagnostics.
    std::int64_t line = 1;         // counted by line feeds
    std::int32_t case_number = 0;  // 1-based; 0 while the test count is read
    std::int32_t value_number = 0; // 1-based; 0 while a value count is read

    // The token last read: its line, its length, and as many of its bytes as
    // a message shows.
    std::int64_t token_line = 1;
    std::array<char, 32> token_start{};
    std::size_t token_length = 0;

    // Problems with the input. The pointers double as tags for `report_and_return_status`.
    const char* const end_of_input = "unexpected end of input";
    const char* const read_failed = "read error";
    const char* const not_decimal = "not a decimal integer";
    const char* const out_of_range = "number out of the 32-bit signed range";
    const char* const negative = "must not be negative";
    int read_errno = 0; // the reason for `read_failed`

    // The C locale's whitespace: space, \t, \n, \v, \f, \r.
    const auto is_space = [](int c) { return c == ' ' || (c >= '\t' && c <= '\r'); };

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

    // Reads the next token into `out`: an optional sign and decimal digits,
    // in the 32-bit signed range. A token runs to the next whitespace, so
    // "12abc" or "1.5" are refused whole rather than read as 12 or 1. Returns
    // nullptr on success, otherwise the problem.
    //
    // The whitespace byte that ends a token is taken with it, except where
    // `leave_the_end` asks to leave it in the input: for tokens that may be
    // the run's last, so that a file's read position stays just after the
    // last test case. (Taking the byte and putting it back would not do: some
    // standard libraries keep a put-back byte to themselves, and the C
    // stream's position, which the file's follows, stays past it.)
    const auto read = [&](std::int32_t& out, bool leave_the_end) -> const char* {
        int c = input.sbumpc();
        while (is_space(c)) {
            if (c == '\n') {
                ++line;
            }
            c = input.sbumpc();
        }
        if (c == Traits::eof()) {
            return read_has_failed() ? read_failed : end_of_input;
        }

        // The magnitude of the lowest value; any more is out of range anyway.
        constexpr std::int64_t beyond = std::int64_t{1} << 31;
        token_line = line;
        token_length = 0;
        const bool minus = c == '-';
        bool digits = false;
        bool junk = false;
        std::int64_t magnitude = 0;
        for (;;) {
            if (token_length < token_start.size()) {
                token_start[token_length] = static_cast<char>(c);
            }
            ++token_length;
            if (c >= '0' && c <= '9') {
                digits = true;
                magnitude = std::min(magnitude * 10 + (c - '0'), beyond + 1);
            } else if (token_length > 1 || (c != '-' && c != '+')) {
                junk = true;
            }
            if (leave_the_end) {
                c = input.sgetc();
                if (c == Traits::eof() || is_space(c)) {
                    break;
                }
                input.sbumpc();
            } else {
                c = input.sbumpc();
                if (c == Traits::eof() || is_space(c)) {
                    break;
                }
            }
        }
        if (c == '\n' && !leave_the_end) {
            ++line;
        }
        // A failed read must not pass for the end of a token.
        if (c == Traits::eof() && read_has_failed()) {
            return read_failed;
        }

        if (junk || !digits) {
            return not_decimal;
        }
        if (magnitude > (minus ? beyond : beyond - 1)) {
            return out_of_range;
        }
        out = static_cast<std::int32_t>(minus ? -magnitude : magnitude);
        return nullptr;
    };

    // Reports a failed read or write of a standard stream; returns the exit status.
    const auto report_io_error = [](const char* what, int error) {
        std::fprintf(stderr, "min-removals: %s%s%s\n", what, error != 0 ? ": " : "",
                     error != 0 ? std::strerror(error) : "");
        return 1;
    };

    // Writes the one diagnostic line for `problem`, saying where it arose;
    // returns the exit status for it. The line number is left out at the end
    // of the input, where it would only count lines. No heap memory is
    // needed, so this works when memory has run out too.
    const auto report_and_return_status = [&](const char* problem) {
        if (problem == read_failed) {
            return report_io_error(read_failed, read_errno);
        }
        char at_line[32] = "";
        char where[64] = "test count";
        char quoted[4 * token_start.size() + 8] = ""; // every byte escaped, quotes, ellipsis
        if (problem != end_of_input) {
            std::snprintf(at_line, sizeof at_line,
                          "line %lld: ", static_cast<long long>(token_line));

            // The token, quoted; bytes that are not printable ASCII are
            // escaped, so that none reaches the user's terminal raw.
            char* out = quoted;
            *out++ = ':';
            *out++ = ' ';
            *out++ = '\'';
            for (std::size_t i = 0; i < std::min(token_length, token_start.size()); ++i) {
                const auto byte = static_cast<unsigned char>(token_start[i]);
                if (byte == '\'' || byte == '\\') {
                    *out++ = '\\';
                    *out++ = static_cast<char>(byte);
                } else if (byte >= 0x20 && byte < 0x7f) {
                    *out++ = static_cast<char>(byte);
                } else {
                    out += std::snprintf(out, 5, "\\x%02x", static_cast<unsigned>(byte));
                }
            }
            std::strcpy(out, token_length > token_start.size() ? "'..." : "'");
        }
        if (case_number != 0 && value_number == 0) {
            std::snprintf(where, sizeof where, "test case %ld: value count",
                          static_cast<long>(case_number));
        } else if (case_number != 0) {
            std::snprintf(where, sizeof where, "test case %ld: value %ld",
                          static_cast<long>(case_number), static_cast<long>(value_number));
        }
        std::fprintf(stderr, "min-removals: %s%s: %s%s\n", at_line, where, problem, quoted);
        return 1;
    };

    // One region of address space for tree nodes, reserved once and reused by
    // every test case; nothing is resident until touched. Where the
    // reservation is refused (an address-space limit, strict overcommit) the
    // region stays empty and everything comes from the heap.
    std::span<std::byte> region;
#if MIN_REMOVALS_HUGE_PAGES
    {
        constexpr std::size_t huge_page = std::size_t{2} << 20;
        constexpr std::size_t region_size = std::size_t{1} << 30;
        void* const reserved = mmap(nullptr, region_size + huge_page, PROT_READ | PROT_WRITE,
                                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (reserved != MAP_FAILED) {
            // Aligned to a huge page. The first 2 MiB stay on 4 KiB pages, so
            // that a small tally costs no more than its nodes; huge pages pay
            // only once a tree outgrows what the TLB covers with small ones.
            // The hint may be refused (huge pages off): pages then stay small.
            const auto address = reinterpret_cast<std::uintptr_t>(reserved);
            auto* start = static_cast<std::byte*>(reserved) + (-address & (huge_page - 1));
            static_cast<void>(madvise(start + huge_page, region_size - huge_page, MADV_HUGEPAGE));
            region = {start, region_size};
        }
    }
#endif

    std::int32_t test_count = 0;
    if (const char* problem = read(test_count, true)) {
        return report_and_return_status(problem);
    }
    if (test_count < 0) {
        return report_and_return_status(negative);
    }

    try {
        while (case_number < test_count) {
            ++case_number;
            value_number = 0;

            // What this test case holds comes from two arenas, released with
            // it at the end of the iteration: allocation is a pointer bump,
            // and small test cases never leave the blocks on the stack.
            //
            // The tally's arena goes on to the region, where tree nodes lie
            // side by side on huge pages, and past the region to the heap.
            std::pmr::monotonic_buffer_resource region_arena(region.data(), region.size(),
                                                             std::pmr::new_delete_resource());
            std::array<std::byte, 4096> tally_block;
            std::pmr::monotonic_buffer_resource tally_arena(tally_block.data(), tally_block.size(),
                                                            &region_arena);
            // How often each value has occurred in this test case.
            std::pmr::map<std::int32_t, std::int32_t> tally(&tally_arena);

            // The values' arena goes on to the heap: they are written once, in
            // order, and 4 KiB pages follow them more closely than huge ones.
            std::array<std::byte, 2048> value_block;
            std::pmr::monotonic_buffer_resource value_arena(value_block.data(), value_block.size(),
                                                            std::pmr::new_delete_resource());

            std::int32_t value_count = 0;
            if (const char* problem = read(value_count, true)) {
                return report_and_return_status(problem);
            }
            if (value_count < 0) {
                return report_and_return_status(negative);
            }

            // The values, in input order, in blocks that are never moved: the
            // buffer grows with the values that arrive, whatever the value
            // count claims, and growing it never copies or keeps a second copy.
            std::pmr::deque<std::int32_t> values(&value_arena);
            while (value_number < value_count) {
                ++value_number;
                std::int32_t value = 0;
                const bool last_of_all = case_number == test_count && value_number == value_count;
                if (const char* problem = read(value, last_of_all)) {
                    return report_and_return_status(problem);
                }
                values.push_back(value);
                ++tally[value];
            }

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
        // fprintf to the unbuffered stderr needs no heap memory.
        std::fprintf(stderr, "min-removals: test case %ld: out of memory\n",
                     static_cast<long>(case_number));
        return 1;
    }
    return 0;
}
