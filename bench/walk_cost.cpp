// SPDX-License-Identifier: MIT
// What the walk costs against std::erase, over list lengths and shares of
// zeros; Google Benchmark fits each family's complexity.
#include "list.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using List = std::vector<std::int32_t>;

// Each call gets a list of its own from a pool, refilled in bulk when it runs
// out, so that the one paused stretch is rare: a pause costs about a
// microsecond, as much as std::erase on a thousand elements a tenth of which
// are zero. The lists have their zeros in different places, or the branch
// predictor learns them at small n; and the pool is larger than a core's L2
// cache, or short lists would be timed in it and long ones not.
constexpr std::size_t pool_bytes = std::size_t{4} << 20;

struct Pool {
    std::vector<List> inputs;
    std::vector<List> wanted; // each input as it must come out
    std::vector<List> lists;  // the copies that are timed
};

Pool make_pool(std::size_t length, int zero_percent)
{
    const std::size_t count = std::max<std::size_t>(pool_bytes / (length * sizeof(std::int32_t)), 2);
    const std::size_t zeros = length * static_cast<std::size_t>(zero_percent) / 100;
    // The same lists on every run, and for both functions.
    std::mt19937 random(static_cast<std::uint32_t>(length));
    std::uniform_int_distribution<std::int32_t> value(1, 1000);
    Pool pool;
    for (std::size_t i = 0; i < count; ++i) {
        List input(length, 0);
        // Negative values too, so that the kept ones are not all alike.
        for (std::size_t k = zeros; k < length; ++k) {
            input[k] = (k % 2 == 0) ? value(random) : -value(random);
        }
        std::shuffle(input.begin(), input.end(), random);
        List wanted;
        std::copy_if(input.begin(), input.end(), std::back_inserter(wanted),
                     [](std::int32_t element) { return element != 0; });
        pool.inputs.push_back(std::move(input));
        pool.wanted.push_back(std::move(wanted));
    }
    pool.lists = pool.inputs;
    return pool;
}

// Whether the first USED lists came out as they should.
bool came_out_right(const Pool& pool, std::size_t used)
{
    for (std::size_t i = 0; i < used; ++i) {
        if (pool.lists[i] != pool.wanted[i]) {
            return false;
        }
    }
    return true;
}

void erase_zeros(List& list)
{
    std::erase(list, 0);
}

template <void (*remove)(List&)> void walk_cost(benchmark::State& state, int zero_percent)
{
    const auto length = static_cast<std::size_t>(state.range(0));
    Pool pool = make_pool(length, zero_percent);
    std::size_t next = 0;
    for ([[maybe_unused]] auto iteration : state) {
        if (next == pool.lists.size()) {
            state.PauseTiming();
            if (!came_out_right(pool, next)) {
                state.SkipWithError("a list came out wrong");
                break;
            }
            // Assigning into the old lists keeps their storage: no allocation.
            std::copy(pool.inputs.begin(), pool.inputs.end(), pool.lists.begin());
            next = 0;
            state.ResumeTiming();
        }
        remove(pool.lists[next]);
        benchmark::ClobberMemory();
        ++next;
    }
    if (!state.error_occurred() && !came_out_right(pool, next)) {
        state.SkipWithError("a list came out wrong");
    }
    state.SetComplexityN(state.range(0));
}

void register_family(const char* function, void (*run)(benchmark::State&, int), int zero_percent)
{
    const std::string name = std::string(function) + "/zeros:" + std::to_string(zero_percent) + "%";
    benchmark::RegisterBenchmark(name.c_str(), run, zero_percent)
        ->RangeMultiplier(2)
        ->Range(std::int64_t{1} << 8, std::int64_t{1} << 15)
        ->Unit(benchmark::kMicrosecond)
        ->Complexity();
}

} // namespace

int main(int argc, char* argv[])
{
    constexpr std::array zero_percents{0, 10, 50, 100};
    for (const int zero_percent : zero_percents) {
        register_family("remove_zeros", walk_cost<remove_zeros>, zero_percent);
    }
    for (const int zero_percent : zero_percents) {
        register_family("std::erase", walk_cost<erase_zeros>, zero_percent);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
