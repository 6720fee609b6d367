// Runs a command with transparent huge pages turned off for it (Linux's
// PR_SET_THP_DISABLE, which exec keeps), so that the benchmark can show what
// huge pages bring to the same binary on the same input.
#include <cstdio>
#include <sys/prctl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: small_pages PROGRAM [ARG...]\n", stderr);
        return 2;
    }
    if (prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) != 0) {
        std::perror("small_pages: prctl");
        return 127;
    }
    execv(argv[1], argv + 1);
    std::perror("small_pages: exec");
    return 127;
}
