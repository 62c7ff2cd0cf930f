# SPDX-License-Identifier: MIT
# Links a target with -static in every configuration where that is known to work.

include(CheckCXXSourceCompiles)
include(CMakePushCheckState)

# Sets RESULT to whether a program links with -static in CONFIG ("" for a
# single-config build without a build type), saying why not where it does not.
function(remove_zeros_can_link_static config result)
    string(TOUPPER "${config}" upper)
    # Sanitizer runtimes cannot be linked statically. Their flags can come
    # from any of these, and a per-configuration one is easy to miss.
    set(flags "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${upper}}")
    string(APPEND flags " ${CMAKE_EXE_LINKER_FLAGS} ${CMAKE_EXE_LINKER_FLAGS_${upper}}")
    if(flags MATCHES "-fsanitize=")
        message(STATUS "remove-zeros: ${config}: sanitizer runtimes need dynamic linking; linking dynamically")
        set(${result} FALSE PARENT_SCOPE)
        return()
    endif()

    # Whatever else the flags hold, a test link with this configuration's
    # flags and -static decides.
    cmake_push_check_state(RESET)
    set(CMAKE_TRY_COMPILE_CONFIGURATION "${config}")
    set(CMAKE_REQUIRED_LINK_OPTIONS -static)
    string(MAKE_C_IDENTIFIER "REMOVE_ZEROS_CAN_LINK_STATIC_${config}" check)
    check_cxx_source_compiles([[
        #include <iostream>
        int main() { std::cout << 1; }
    ]] ${check})
    cmake_pop_check_state()

    if(NOT ${check})
        message(STATUS "remove-zeros: ${config}: this toolchain cannot link a static C++ executable; linking dynamically")
    endif()
    set(${result} ${${check}} PARENT_SCOPE)
endfunction()

function(remove_zeros_link_statically target)
    # With MSVC's ABI, the runtime is chosen by MSVC_RUNTIME_LIBRARY and
    # link.exe (or lld-link) has no -static; macOS has no static C library to
    # link. MSVC is set for cl and clang-cl, but not for clang++ targeting
    # windows-msvc, where the probe below links with -static all the same and
    # would report a static program that is not one. Its simulated compiler
    # says which ABI it is.
    if(MSVC OR CMAKE_CXX_SIMULATE_ID STREQUAL "MSVC" OR APPLE)
        message(STATUS "remove-zeros: static linking does not apply here; linking dynamically")
        return()
    endif()

    if(NOT REMOVE_ZEROS_MULTI_CONFIG)
        remove_zeros_can_link_static("${CMAKE_BUILD_TYPE}" static)
        if(static)
            target_link_options(${target} PRIVATE -static)
            # Packaging asks which configurations are static.
            set_property(TARGET ${target} PROPERTY REMOVE_ZEROS_STATIC_CONFIGS "${CMAKE_BUILD_TYPE}")
        endif()
        return()
    endif()

    set(static_configs "")
    foreach(config IN LISTS CMAKE_CONFIGURATION_TYPES)
        remove_zeros_can_link_static("${config}" static)
        if(static)
            list(APPEND static_configs "${config}")
        endif()
    endforeach()
    if(static_configs)
        set_property(TARGET ${target} PROPERTY REMOVE_ZEROS_STATIC_CONFIGS ${static_configs})
        list(JOIN static_configs "," static_configs)
        target_link_options(${target} PRIVATE "$<$<CONFIG:${static_configs}>:-static>")
    endif()
endfunction()
