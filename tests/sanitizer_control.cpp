// The sanitizers' control: a known memory error, which a sanitized build must
// stop. It reads a size and an index from standard input, writes one byte at
// that index of a buffer of that size on the heap, and writes the buffer out;
// given an index equal to the size, it writes one byte past the buffer, as an
// off-by-one in a value chunk would.
#include <cstddef>
#include <iostream>
#include <memory>

int main()
{
    std::size_t size = 0;
    std::size_t index = 0;
    std::cin >> size >> index;
    const auto buffer = std::make_unique<char[]>(size);
    buffer[index] = 'x';
    std::cout.write(buffer.get(), static_cast<std::streamsize>(size)) << '\n';
}
