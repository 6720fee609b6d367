// The reading floor: the same stream extraction and per-answer flush with no
// tally and no buffer, i.e. what the stream rules cost by themselves. It
// writes each test case's value count in place of an answer.
#include <iostream>

int main()
{
    int tests = 0;
    std::cin >> tests;
    while (tests--) {
        int n = 0;
        std::cin >> n;
        for (int i = 0, value = 0; i < n; ++i) {
            std::cin >> value;
        }
        std::cout << n << std::endl;
    }
}
