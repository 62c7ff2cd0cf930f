# SPDX-License-Identifier: MIT
# The project's warnings for GCC and Clang, kept here alone: CMakeLists.txt
# gives them to the project's own targets, and a script that compiles outside
# CMake reads them, separated by spaces, from
#   cmake -P cmake/Warnings.cmake
set(REMOVE_ZEROS_WARNINGS -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow)

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    # message() writes to standard error; a script reads standard output.
    list(JOIN REMOVE_ZEROS_WARNINGS " " words)
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${words}" COMMAND_ERROR_IS_FATAL ANY)
endif()
