// SPDX-License-Identifier: MIT
// The program's whole output and exit status, checked on every platform.

#include "run_program.hpp"

#include <gtest/gtest.h>

namespace {

TEST(ProgramOutputTest, WritesExactlyTheTwoLinesAndSucceeds)
{
    const Outcome run = run_program();
    EXPECT_EQ(run.out, expected_output);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_code, 0);
}

} // namespace
