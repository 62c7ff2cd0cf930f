// SPDX-License-Identifier: MIT
// Replaces the global operator new and delete with ones that count, so that a
// test can tell whether code allocated. The array, nothrow and aligned forms
// the standard library provides call these or free() in the same way.

#include "allocations.hpp"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// Constant-initialised, so that it is there for allocations made before main.
std::atomic<long>& count()
{
    static std::atomic<long> calls{0};
    return calls;
}

} // namespace

long allocations_so_far()
{
    return count().load();
}

// NOLINTBEGIN(cppcoreguidelines-no-malloc,cppcoreguidelines-owning-memory): the allocator itself

void* operator new(std::size_t size)
{
    ++count();
    if (void* const memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc{};
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t /*size*/) noexcept
{
    std::free(memory);
}

// NOLINTEND(cppcoreguidelines-no-malloc,cppcoreguidelines-owning-memory)
