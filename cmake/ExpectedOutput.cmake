# SPDX-License-Identifier: MIT
# The program's output, byte for byte, is written down once, in
# tests/expected-output.txt; the scripts read that file, and the tests get it
# from here.

# Gives TARGET, and whatever links it, the header expected_output.hpp, which
# holds those bytes as expected_output: with each line feed as CR LF on
# Windows, where text mode writes them so.
function(remove_zeros_expected_output target)
    set(source ${PROJECT_SOURCE_DIR}/tests/expected-output.txt)
    # An edit to it configures the build again, and so rebuilds the tests.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    file(READ ${source} bytes)
    # Kept to what a plain string literal holds as it is, so that the header
    # reads like the file.
    if(NOT bytes MATCHES "^[ -~\n]+$")
        message(FATAL_ERROR "${source} is empty, or holds a byte other than printable ASCII and line feeds")
    endif()
    string(REPLACE "\\" "\\\\" bytes "${bytes}")
    string(REPLACE "\"" "\\\"" bytes "${bytes}")
    # One literal for each line, as the line ends in each kind of system.
    foreach(ending lf crlf)
        if(ending STREQUAL crlf)
            set(escaped "\\r\\n")
        else()
            set(escaped "\\n")
        endif()
        string(REPLACE "\n" "${escaped}\"\n    \"" literal "\"${bytes}\"")
        string(REGEX REPLACE "\n    \"\"$" "" ${ending} "${literal}")
    endforeach()

    set(dir ${CMAKE_CURRENT_BINARY_DIR}/expected-output)
    file(CONFIGURE OUTPUT ${dir}/expected_output.hpp @ONLY CONTENT [[
// Made by cmake/ExpectedOutput.cmake from tests/expected-output.txt: edit that.
#pragma once

#include <string_view>

// Text mode turns each line feed into the platform's line ending.
#ifdef _WIN32
inline constexpr std::string_view expected_output =
    @crlf@;
#else
inline constexpr std::string_view expected_output =
    @lf@;
#endif
]])
    target_include_directories(${target} PUBLIC ${dir})
endfunction()
