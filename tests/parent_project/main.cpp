// SPDX-License-Identifier: MIT
// A parent project's own code. The parent sets no C++ standard: the concept
// and std::erase below are C++20, which reaches this file only as a usage
// requirement of remove-zeros-list.
#include "list.hpp"

#include <concepts>
#include <cstdint>
#include <vector>

template <std::integral Element> void drop_ones(std::vector<Element>& list)
{
    std::erase(list, Element{1});
}

int main()
{
    std::vector<std::int32_t> list{0, 1, 0, 2};
    remove_zeros(list);
    drop_ones(list);
    return list == std::vector<std::int32_t>{2} ? 0 : 1;
}
