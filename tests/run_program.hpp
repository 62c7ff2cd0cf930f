// SPDX-License-Identifier: MIT
#pragma once

// Runs the built program as a separate process, the way a user would.

#include <string>
#include <string_view>

// Text mode turns each line feed into the platform's line ending.
#ifdef _WIN32
inline constexpr std::string_view expected_output = "\r\n  5, 1, 0, -1, 0, 3, 0, 0, -4, 0\r\n"
                                                    "\r\n  5, 1, -1, 3, -4\r\n";
#else
inline constexpr std::string_view expected_output = "\n  5, 1, 0, -1, 0, 3, 0, 0, -4, 0\n"
                                                    "\n  5, 1, -1, 3, -4\n";
#endif

struct Outcome {
    std::string out;
    std::string err;
    int exit_code = -1; // -1 when a signal ended the process
    int signal = 0;     // POSIX only: the signal that ended it
};

// Runs the program with no arguments and waits for it to end.
Outcome run_program();
