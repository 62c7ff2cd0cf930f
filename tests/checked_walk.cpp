// SPDX-License-Identifier: MIT
// The walk, built with the standard library checking every use of every
// iterator. An iterator used after erase usually seems to work, so that every
// other test passes by luck; here the library stops the program at its first
// use. No GoogleTest: a prebuilt one cannot be linked with a checked library.

#include "list.hpp"
#include "no_error_dialogs.hpp"
#include "removal_cases.hpp"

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

// NOLINTNEXTLINE(bugprone-exception-escape): should a list fail to allocate, terminating fails the test
int main()
{
    send_debug_reports_to_stderr();
    int failures = 0;
    for (const RemovalCase& test : removal_cases()) {
        std::vector<std::int32_t> walked = test.before;
        remove_zeros(walked);
        if (walked != test.after) {
            ++failures;
            std::cout << test.name << ": the walk left";
            show(walked);
            std::cout << "where it should leave";
            show(test.after);
        }
    }
    std::cout << removal_cases().size() - static_cast<std::size_t>(failures) << " of "
              << removal_cases().size() << " lists walked with checked iterators came out right\n";
    return failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
