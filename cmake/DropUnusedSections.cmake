# SPDX-License-Identifier: MIT
# Lets the linker drop the sections that nothing in the program refers to:
# most of what a static link copies from libstdc++ and glibc is never called.

include(CheckLinkerFlag)

function(remove_zeros_drop_unused_sections target)
    # --gc-sections is what GNU ld and lld call it on ELF; Apple's linker and
    # link.exe have options of their own, which are not tried here. So ELF
    # only, and only where a test link shows that the linker takes it.
    if(NOT CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
        return()
    endif()
    check_linker_flag(CXX "LINKER:--gc-sections" REMOVE_ZEROS_LINKER_GC_SECTIONS)
    if(REMOVE_ZEROS_LINKER_GC_SECTIONS)
        target_link_options(${target} PRIVATE "LINKER:--gc-sections")
    endif()
endfunction()
