// SPDX-License-Identifier: MIT
// What the program does with the arguments, environment and standard output
// that a POSIX system can hand it.

#include "run_program_posix.hpp"

#include "case_name.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace {

// A failing case prints as its name. GoogleTest finds PrintTo by argument-dependent
// lookup, which clang-tidy does not follow.
using case_name::PrintTo; // NOLINT(misc-unused-using-decls)

struct InputCase {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
};

class ProgramInputTest : public testing::TestWithParam<InputCase> {};

TEST_P(ProgramInputTest, WritesTheTwoLinesAndSucceedsWhateverItIsGiven)
{
    const Outcome run = run_program(Launch{GetParam().arguments, GetParam().environment});
    EXPECT_EQ(run.out, expected_output);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_code, 0);
}

std::vector<std::string> with(std::vector<std::string> environment, std::string entry)
{
    environment.push_back(std::move(entry));
    return environment;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, ProgramInputTest,
    testing::Values(
        InputCase{"no_arguments", {}, usual_environment()},
        InputCase{"empty_arguments", {"", ""}, usual_environment()},
        InputCase{"option_like_arguments", {"--help", "-h", "--version", "-", "--"}, usual_environment()},
        InputCase{"bytes_that_are_not_utf8", {"\xff\xfe", "\xc3\x28", "\x80"}, usual_environment()},
        InputCase{"very_long_argument", {std::string(100'000, '0')}, usual_environment()},
        InputCase{"many_arguments", std::vector<std::string>(10'000, "0"), usual_environment()},
        InputCase{"empty_environment", {}, {}},
        InputCase{"odd_environment", {}, {"=", "NO_EQUALS_SIGN", "\xff=\xfe"}},
        InputCase{"foreign_locale", {}, with(usual_environment(), "LC_ALL=de_DE.UTF-8")}),
    CaseName{});

struct LostOutputCase {
    const char* name;
    Output output;
    Sigpipe sigpipe;
    int error;
};

class ProgramLostOutputTest : public testing::TestWithParam<LostOutputCase> {};

TEST_P(ProgramLostOutputTest, SaysWhyOnStandardErrorAndFails)
{
    if (GetParam().output == Output::full_device && !std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "this system has no /dev/full";
    }
    const Outcome run = run_program(Launch{{}, usual_environment(), GetParam().output, GetParam().sigpipe});
    // Named, not a temporary: moving a string that libc++ 14 built inside its
    // shared library crashes its debug mode (std::__libcpp_db::swap).
    const std::string reason = std::generic_category().message(GetParam().error);
    EXPECT_EQ(run.err, "remove-zeros: write error: " + reason + "\n");
    EXPECT_EQ(run.exit_code, EXIT_FAILURE);
}

// A service manager may start a program with SIGPIPE ignored; then a reader
// that has gone is a write error like any other.
INSTANTIATE_TEST_SUITE_P(
    Outputs, ProgramLostOutputTest,
    testing::Values(LostOutputCase{"full_device", Output::full_device, Sigpipe::default_action, ENOSPC},
                    LostOutputCase{"closed", Output::closed, Sigpipe::default_action, EBADF},
                    LostOutputCase{"pipe_without_reader_sigpipe_ignored", Output::pipe_without_reader,
                                   Sigpipe::ignored, EPIPE}),
    CaseName{});

// Like any filter, it ends quietly when whoever read its output has gone.
TEST(ProgramBrokenPipeTest, EndsOnSigpipeWithoutAMessage)
{
    const Outcome run = run_program(Launch{{}, usual_environment(), Output::pipe_without_reader});
    EXPECT_EQ(run.signal, SIGPIPE);
    EXPECT_EQ(run.err, "");
}

} // namespace
