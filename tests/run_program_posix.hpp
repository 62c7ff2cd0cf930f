// SPDX-License-Identifier: MIT
#pragma once

// What only a POSIX system lets a test choose about the program's run.

#include "run_program.hpp"

#include <string>
#include <vector>

// Where the child's standard output goes.
enum class Output { captured, full_device, closed, pipe_without_reader };

// How the child starts out treating SIGPIPE.
enum class Sigpipe { default_action, ignored };

// What a program usually finds in its environment, the same wherever the tests run.
std::vector<std::string> usual_environment();

struct Launch {
    std::vector<std::string> arguments;
    std::vector<std::string> environment = usual_environment();
    Output output = Output::captured;
    Sigpipe sigpipe = Sigpipe::default_action;
};

// Runs the program with exactly these arguments and environment.
Outcome run_program(const Launch& launch);
