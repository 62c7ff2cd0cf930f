// SPDX-License-Identifier: MIT
// The walk, built with the standard library checking every use of every
// iterator. An iterator used after erase usually seems to work, so that every
// other test passes by luck; here the library stops the program at its first
// use. No GoogleTest: a prebuilt one cannot be linked with a checked library.

#include "debug_runtime.hpp"
#include "list.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <vector>

// Unchecked, this program would prove nothing and pass.
#if defined(__GLIBCXX__) && !defined(_GLIBCXX_DEBUG)
#error "built without _GLIBCXX_DEBUG"
#elif defined(_LIBCPP_VERSION) && !defined(_LIBCPP_DEBUG) && !defined(_LIBCPP_ENABLE_DEBUG_MODE)
#error "built without libc++'s debug mode"
#elif defined(_MSVC_STL_VERSION) && _ITERATOR_DEBUG_LEVEL != 2
#error "built without _ITERATOR_DEBUG_LEVEL=2"
#endif

namespace {

struct Case {
    const char* name;
    std::vector<std::int32_t> list;
};

// The lists where a wrong walk goes wrong: zeros next to each other, a zero
// last, nothing but zeros.
const std::vector<Case>& cases()
{
    static const std::vector<Case> all{
        {"built-in", {5, 1, 0, -1, 0, 3, 0, 0, -4, 0}},
        {"trailing zero", {1, 0, 2, 0}},
        {"only zeros", {0, 0, 0, 0}},
        {"leading zeros", {0, 0, 7}},
        {"no zeros", {4, -2, 9}},
        {"empty", {}},
    };
    return all;
}

} // namespace

// NOLINTNEXTLINE(bugprone-exception-escape): should a list fail to allocate, terminating fails the test
int main()
{
    send_debug_reports_to_stderr();
    int failures = 0;
    for (const Case& test : cases()) {
        std::vector<std::int32_t> walked = test.list;
        remove_zeros(walked);
        std::vector<std::int32_t> expected = test.list;
        std::erase(expected, 0);
        if (walked != expected) {
            ++failures;
            std::cout << test.name << ": the walk left";
            show(walked);
            std::cout << "where std::erase leaves";
            show(expected);
        }
    }
    std::cout << cases().size() - static_cast<std::size_t>(failures) << " of " << cases().size()
              << " lists walked with checked iterators came out right\n";
    return failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
