// SPDX-License-Identifier: MIT
#include "list.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <system_error>
#include <vector>

namespace {

// The output has been written into the stream's buffer; only pushing it out
// tells whether it arrived. A run that lost its output must not report success.
int flush_output()
{
    std::cout.flush();
    if (std::cout) {
        return EXIT_SUCCESS;
    }
    // The failed write is the last call that set errno.
    const int error = errno;
    std::cerr << "remove-zeros: write error";
    if (error != 0) {
        std::cerr << ": " << std::generic_category().message(error);
    }
    std::cerr << '\n';
    return EXIT_FAILURE;
}

} // namespace

int main()
{
    std::vector<std::int32_t> list{5, 1, 0, -1, 0, 3, 0, 0, -4, 0};
    show(list);
    remove_zeros(list);
    show(list);
    return flush_output();
}
