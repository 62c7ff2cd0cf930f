// SPDX-License-Identifier: MIT
#include "list.hpp"

#include "allocations.hpp"
#include "case_name.hpp"
#include "removal_cases.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

// A failing case prints as its name. GoogleTest finds PrintTo by argument-dependent
// lookup in the namespace of the case type, here the global one; clang-tidy does
// not follow that.
using case_name::PrintTo; // NOLINT(misc-unused-using-decls)

namespace {

class RemoveZerosTest : public testing::TestWithParam<RemovalCase> {};

// In place: the same storage and capacity, and no allocation at all, which a
// copy assigned back would need even where it reuses the storage.
TEST_P(RemoveZerosTest, KeepsTheRestInOrderInPlace)
{
    std::vector<std::int32_t> list = GetParam().before;
    const std::int32_t* const storage = list.data();
    const std::size_t capacity = list.capacity();
    const long allocations = allocations_so_far();

    remove_zeros(list);

    EXPECT_EQ(allocations_so_far(), allocations);
    EXPECT_EQ(list, GetParam().after);
    EXPECT_EQ(list.data(), storage);
    EXPECT_EQ(list.capacity(), capacity);
}

INSTANTIATE_TEST_SUITE_P(Lists, RemoveZerosTest, testing::ValuesIn(removal_cases()), CaseName{});

// Random lists, from a fixed seed so that a failure comes back the same way.
TEST(RemoveZerosProperty, AgreesWithStdEraseOnRandomLists)
{
    std::mt19937 engine{20261222U}; // NOLINT(cert-msc32-c,cert-msc51-cpp): reproducible on purpose
    std::uniform_int_distribution<std::size_t> length{0, 64};
    std::uniform_int_distribution<std::int32_t> value{std::numeric_limits<std::int32_t>::min(),
                                                      std::numeric_limits<std::int32_t>::max()};

    for (const double zero_share : {0.9, 0.1}) {
        SCOPED_TRACE(testing::Message() << "share of zeros " << zero_share);
        std::bernoulli_distribution is_zero{zero_share};
        for (int round = 0; round < 2000; ++round) {
            std::vector<std::int32_t> list(length(engine));
            std::generate(list.begin(), list.end(), [&] { return is_zero(engine) ? 0 : value(engine); });
            const std::vector<std::int32_t> input = list;
            std::vector<std::int32_t> expected = list;
            std::erase(expected, 0);

            remove_zeros(list);

            ASSERT_EQ(list, expected) << "input: " << testing::PrintToString(input);
        }
    }
}

} // namespace
