// SPDX-License-Identifier: MIT
/* The least a program can do to produce remove-zeros' output: one write(2) of
 * the same bytes from a static executable, with no C++ runtime to start. The
 * start-up benchmark and the default build's check measure the real program
 * against it. Its CMakeLists.txt gives it the bytes of tests/expected-output.txt
 * as REMOVE_ZEROS_OUTPUT. */
#include <unistd.h>

#ifndef REMOVE_ZEROS_OUTPUT
#error "REMOVE_ZEROS_OUTPUT must be the output's string literal: bench/floors/CMakeLists.txt gives it"
#endif

static const char output[] = REMOVE_ZEROS_OUTPUT;

int main(void)
{
    const size_t length = sizeof output - 1;
    return write(STDOUT_FILENO, output, length) == (ssize_t)length ? 0 : 1;
}
