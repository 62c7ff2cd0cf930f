# SPDX-License-Identifier: MIT
# The project's warnings for GCC and Clang, kept here alone: CMakeLists.txt
# gives them to the project's own targets, and the other CMake projects in
# the tree (the benchmark's floors, say) include this file for theirs.
set(REMOVE_ZEROS_WARNINGS -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow)
