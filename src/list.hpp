// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <iostream>
#include <vector>

// Writes the list as one line, opened by a line break and a two-space indent.
// It never flushes: when the text goes out is the stream's choice. Into a file
// or a pipe the whole run is one write; a terminal's line buffering makes it
// one write for each line break.
inline void show(const std::vector<std::int32_t>& list)
{
    std::cout << "\n  ";
    const char* separator = "";
    for (const std::int32_t value : list) {
        std::cout << separator << value;
        separator = ", ";
    }
    std::cout << '\n';
}

// Removes every zero in a single walk, keeping the order of the rest. A
// template, though the program walks only std::int32_t, so that tests can walk
// elements that count how often each is looked at and moved.
template <class Element> void remove_zeros(std::vector<Element>& list)
{
    auto position = list.begin();
    while (position != list.end()) {
        if (*position == 0) {
            // The old iterator is invalid now; the one handed back points at the
            // element that moved into this place, which has not been looked at yet.
            position = list.erase(position);
        } else {
            ++position;
        }
    }
}
