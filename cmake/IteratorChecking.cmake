# SPDX-License-Identifier: MIT
# Finds how the standard library in use can check every use of an iterator.
# An iterator used after erase usually seems to work in an ordinary build;
# only the library's own checking sees it. Which library it is, and whether
# it has such a mode, is asked of the library itself, not of the compiler's
# name: Clang may use libstdc++ or libc++, and MinGW's GCC uses libstdc++.

include(CheckCXXSourceCompiles)
include(CMakePushCheckState)

# libc++ 14 and older track every iterator with _LIBCPP_DEBUG=1; 15 and 16
# refuse that macro and have _LIBCPP_ENABLE_DEBUG_MODE, which links only where
# the library was built for it; later ones have no such mode at all, and their
# hardening checks bounds, not invalidation. So each candidate counts only
# where a program that uses an iterator after erase is stopped by it.
function(remove_zeros_libcpp_debug_mode definitions_variable missing_variable)
    if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
        set(${definitions_variable} "" PARENT_SCOPE)
        set(${missing_variable} "libc++'s debug mode cannot be probed when cross-compiling without an emulator"
            PARENT_SCOPE)
        return()
    endif()
    set(probe ${PROJECT_BINARY_DIR}/CMakeFiles/remove-zeros-probes/stale_iterator.cpp)
    file(WRITE ${probe} [[
        #include <vector>
        int main()
        {
            std::vector<int> list{1, 0};
            auto position = list.begin();
            list.erase(position);
            return *position; // 0 where nothing stops it
        }
    ]])
    foreach(definition IN ITEMS _LIBCPP_DEBUG=1 _LIBCPP_ENABLE_DEBUG_MODE=1)
        string(MAKE_C_IDENTIFIER "REMOVE_ZEROS_LIBCPP_CATCHES_${definition}" result)
        if(NOT DEFINED ${result})
            try_run(run compiles ${PROJECT_BINARY_DIR}/CMakeFiles/remove-zeros-probes/${result} ${probe}
                NO_CACHE
                COMPILE_DEFINITIONS -D${definition}
                CXX_STANDARD 20
                RUN_OUTPUT_VARIABLE output)
            # Stopped, and by the library: a crash for another reason, or a
            # probe that could not run at all, is no debug mode.
            if(compiles AND NOT run EQUAL 0 AND output MATCHES "iterator")
                set(${result} TRUE CACHE INTERNAL "")
            else()
                set(${result} FALSE CACHE INTERNAL "")
            endif()
        endif()
        if(${result})
            set(${definitions_variable} ${definition} PARENT_SCOPE)
            set(${missing_variable} "" PARENT_SCOPE)
            return()
        endif()
    endforeach()
    set(${definitions_variable} "" PARENT_SCOPE)
    set(${missing_variable}
        "this libc++ has no debug mode that stops an iterator used after erase (neither _LIBCPP_DEBUG=1 nor _LIBCPP_ENABLE_DEBUG_MODE=1 does)"
        PARENT_SCOPE)
endfunction()

# Sets, in the caller's scope:
#   <prefix>_LIBRARY      libstdc++, libc++, msvc-stl, or unknown
#   <prefix>_DEFINITIONS  what turns the checking on; empty where there is none
#   <prefix>_MISSING      why there is none, where there is none
function(remove_zeros_iterator_checking prefix)
    # The answers hold for one compiler with its flags: a build directory
    # configured again with other flags (-stdlib=libc++, say) asks again.
    set(asked_of "${CMAKE_CXX_COMPILER} ${CMAKE_CXX_FLAGS}")
    if(NOT "${asked_of}" STREQUAL "${REMOVE_ZEROS_ITERATOR_CHECKING_ASKED_OF}")
        get_cmake_property(cached CACHE_VARIABLES)
        list(FILTER cached INCLUDE REGEX "^REMOVE_ZEROS_(STDLIB_|LIBCPP_CATCHES_)")
        foreach(answer IN LISTS cached)
            unset(${answer} CACHE)
        endforeach()
        set(REMOVE_ZEROS_ITERATOR_CHECKING_ASKED_OF "${asked_of}" CACHE INTERNAL "")
    endif()

    cmake_push_check_state(RESET)
    set(CMAKE_REQUIRED_QUIET ON)
    check_cxx_source_compiles("#include <vector>\nint main() {}" REMOVE_ZEROS_STDLIB_BUILDS)
    if(NOT REMOVE_ZEROS_STDLIB_BUILDS)
        set(hint "")
        if(CMAKE_CXX_FLAGS MATCHES "_LIBCPP_DEBUG")
            string(CONCAT hint " libc++ 15 and later refuse _LIBCPP_DEBUG, which only libc++ 14 and older"
                " have: the libcxx-checked preset needs clang++-14 with libc++ 14 (Debian: libc++-14-dev).")
        endif()
        message(FATAL_ERROR "A program that includes <vector> does not build with this build's flags "
            "(CMAKE_CXX_FLAGS: ${CMAKE_CXX_FLAGS}).${hint}"
            " The compiler's own words are in CMakeFiles/CMakeError.log"
            " (CMakeFiles/CMakeConfigureLog.yaml from CMake 3.26 on).")
    endif()
    foreach(candidate IN ITEMS GLIBCXX:__GLIBCXX__ LIBCPP:_LIBCPP_VERSION MSVC_STL:_MSVC_STL_VERSION)
        string(REPLACE ":" ";" candidate "${candidate}")
        list(GET candidate 0 name)
        list(GET candidate 1 macro)
        check_cxx_source_compiles("
            #include <vector>
            #ifndef ${macro}
            #error not this library
            #endif
            int main() {}
        " REMOVE_ZEROS_STDLIB_IS_${name})
    endforeach()

    set(definitions "")
    set(missing "")
    if(REMOVE_ZEROS_STDLIB_IS_GLIBCXX)
        set(library libstdc++)
        set(definitions _GLIBCXX_DEBUG _GLIBCXX_DEBUG_PEDANTIC)
    elseif(REMOVE_ZEROS_STDLIB_IS_MSVC_STL)
        # Needs the debug runtime, which the target using it has to choose.
        set(library msvc-stl)
        set(definitions _ITERATOR_DEBUG_LEVEL=2)
    elseif(REMOVE_ZEROS_STDLIB_IS_LIBCPP)
        set(library libc++)
        remove_zeros_libcpp_debug_mode(definitions missing)
    else()
        set(library unknown)
        set(missing "the standard library is none of libstdc++, libc++ and Microsoft's, whose checking modes are known")
    endif()
    cmake_pop_check_state()

    set(${prefix}_LIBRARY ${library} PARENT_SCOPE)
    set(${prefix}_DEFINITIONS ${definitions} PARENT_SCOPE)
    set(${prefix}_MISSING "${missing}" PARENT_SCOPE)
endfunction()
