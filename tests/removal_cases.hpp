// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <vector>

// A hand-picked list, and what the walk must leave of it. The name is a valid
// GoogleTest case name.
struct RemovalCase {
    const char* name;
    std::vector<std::int32_t> before;
    std::vector<std::int32_t> after;
};

// The lists where a wrong walk goes wrong: zeros next to each other, a zero
// first or last, nothing but zeros. Both the GoogleTest suite and the checked
// walk take these, so that a case added here reaches both.
inline const std::vector<RemovalCase>& removal_cases()
{
    static const std::vector<RemovalCase> all{
        {"built_in", {5, 1, 0, -1, 0, 3, 0, 0, -4, 0}, {5, 1, -1, 3, -4}},
        {"no_zeros", {4, -2, 9}, {4, -2, 9}},
        {"only_zeros", {0, 0, 0, 0}, {}},
        {"empty", {}, {}},
        {"single_zero", {0}, {}},
        {"adjacent_zeros", {1, 0, 0, 0, 2}, {1, 2}},
        {"leading_zeros", {0, 0, 7}, {7}},
        {"trailing_zero", {1, 0, 2, 0}, {1, 2}},
        {"leading_and_trailing_zeros", {0, 0, 7, 0}, {7}},
    };
    return all;
}
