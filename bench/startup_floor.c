// SPDX-License-Identifier: MIT
/* The least a program can do to produce remove-zeros' output: one write(2) of
 * the same bytes from a static executable, with no C++ runtime to start. The
 * start-up benchmark measures the real program against it. */
#include <unistd.h>

static const char output[] = "\n  5, 1, 0, -1, 0, 3, 0, 0, -4, 0\n"
                             "\n  5, 1, -1, 3, -4\n";

int main(void)
{
    const size_t length = sizeof output - 1;
    return write(STDOUT_FILENO, output, length) == (ssize_t)length ? 0 : 1;
}
