// SPDX-License-Identifier: MIT
#pragma once

// How many times the global operator new has been called in this process so
// far. A test executable that links allocations.cpp counts every allocation.
long allocations_so_far();
