// SPDX-License-Identifier: MIT
#pragma once

// Runs the built program as a separate process, the way a user would.

// expected_output: the bytes of tests/expected-output.txt, as a run on this
// system writes them (made by cmake/ExpectedOutput.cmake).
#include "expected_output.hpp"

#include <string>

struct Outcome {
    std::string out;
    std::string err;
    int exit_code = -1; // -1 when a signal ended the process
    int signal = 0;     // POSIX only: the signal that ended it
};

// Runs the program with no arguments and waits for it to end.
Outcome run_program();
