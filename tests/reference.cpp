// The reference: the straightforward build of the same program, an ordered
// map with the default allocator, a buffer sized by the claimed count,
// std::endl after each answer, and no checks on the input at all. The tests
// hold the program to its output on well-formed input; the benchmark times
// the program against it.
#include <algorithm>
#include <iostream>
#include <map>
#include <vector>

int main()
{
    int tests = 0;
    std::cin >> tests;
    while (tests--) {
        std::map<int, int> tally;
        int n = 0;
        std::cin >> n;
        std::vector<int> values(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            std::cin >> values[static_cast<std::size_t>(i)];
            ++tally[values[static_cast<std::size_t>(i)]];
        }
        int top = 0;
        for (const auto& [value, times] : tally) {
            top = std::max(top, times);
        }
        std::cout << n - top << std::endl;
    }
}
