// SPDX-License-Identifier: MIT
#include "list.hpp"

#include "case_name.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A failing case prints as its name. GoogleTest finds PrintTo by argument-dependent
// lookup, which clang-tidy does not follow.
using case_name::PrintTo; // NOLINT(misc-unused-using-decls)

// Collects the text like any string buffer and counts every request to flush.
class CountingBuffer : public std::stringbuf {
public:
    [[nodiscard]] int syncs() const { return syncs_; }

protected:
    int sync() override
    {
        ++syncs_;
        return std::stringbuf::sync();
    }

private:
    int syncs_ = 0;
};

struct ShowCase {
    const char* name;
    std::vector<std::int32_t> list;
    const char* text;
};

// Points std::cout at a counting buffer of its own for as long as it lives.
class CoutCapture {
public:
    CoutCapture() : saved_{std::cout.rdbuf(&buffer_)} {}
    CoutCapture(const CoutCapture&) = delete;
    CoutCapture& operator=(const CoutCapture&) = delete;
    CoutCapture(CoutCapture&&) = delete;
    CoutCapture& operator=(CoutCapture&&) = delete;
    ~CoutCapture() { std::cout.rdbuf(saved_); }

    [[nodiscard]] std::string text() const { return buffer_.str(); }
    [[nodiscard]] int syncs() const { return buffer_.syncs(); }

private:
    CountingBuffer buffer_;
    std::streambuf* saved_;
};

class ShowTest : public testing::TestWithParam<ShowCase> {};

TEST_P(ShowTest, WritesExactlyOneLineAndLeavesFlushingToTheStream)
{
    const CoutCapture capture;
    show(GetParam().list);
    EXPECT_EQ(capture.text(), GetParam().text);
    EXPECT_EQ(capture.syncs(), 0);
}

constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t highest = std::numeric_limits<std::int32_t>::max();

INSTANTIATE_TEST_SUITE_P(
    Lists, ShowTest,
    testing::Values(
        ShowCase{"empty", {}, "\n  \n"}, ShowCase{"one_element", {7}, "\n  7\n"},
        ShowCase{"negative", {-4}, "\n  -4\n"}, ShowCase{"zero", {0}, "\n  0\n"},
        ShowCase{"extremes", {lowest, highest}, "\n  -2147483648, 2147483647\n"},
        ShowCase{"built_in", {5, 1, 0, -1, 0, 3, 0, 0, -4, 0}, "\n  5, 1, 0, -1, 0, 3, 0, 0, -4, 0\n"}),
    CaseName{});

} // namespace
