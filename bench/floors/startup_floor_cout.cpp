// SPDX-License-Identifier: MIT
// The least a program that writes with std::cout can do to produce
// remove-zeros' output: one insertion of the same bytes from a static
// executable, flushed and checked as the program flushes and checks its own.
// Whatever it costs beyond startup_floor.c is the C++ runtime's start-up
// (std::ios_base::Init, the locale and the streams), which every such program
// pays. Its CMakeLists.txt gives it the bytes of tests/expected-output.txt as
// REMOVE_ZEROS_OUTPUT.
#include <cstdlib>
#include <iostream>

#ifndef REMOVE_ZEROS_OUTPUT
#error "REMOVE_ZEROS_OUTPUT must be the output's string literal: bench/floors/CMakeLists.txt gives it"
#endif

int main()
{
    std::cout << REMOVE_ZEROS_OUTPUT;
    std::cout.flush();
    return std::cout ? EXIT_SUCCESS : EXIT_FAILURE;
}
