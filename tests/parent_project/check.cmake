# SPDX-License-Identifier: MIT
# Configures and builds the project beside this file, which adds remove-zeros
# with add_subdirectory, and checks what doc/installing.md promises such a
# parent: C++20 reaches its code through remove-zeros-list; a single-config
# parent that sets no build type still has none, and one that sets Debug
# keeps Debug; its BUILD_TESTING, its packages, its warnings and its cache
# stay its own. Only the parent's program is built.
# Usage: cmake -D REMOVE_ZEROS_SOURCE_DIR=DIR -D WORK_DIR=DIR -D GENERATOR=NAME
#            [-D MULTI_CONFIG=ON] [-D GENERATOR_PLATFORM=NAME] [-D GENERATOR_TOOLSET=NAME]
#            [-D MAKE_PROGRAM=PATH] [-D CXX_COMPILER=PATH] -P tests/parent_project/check.cmake
cmake_minimum_required(VERSION 3.25)

foreach(required IN ITEMS REMOVE_ZEROS_SOURCE_DIR WORK_DIR GENERATOR)
    if(NOT ${required})
        message(FATAL_ERROR "usage: cmake -D REMOVE_ZEROS_SOURCE_DIR=DIR -D WORK_DIR=DIR -D GENERATOR=NAME "
            "[-D MULTI_CONFIG=ON] [-D GENERATOR_PLATFORM=NAME] [-D GENERATOR_TOOLSET=NAME] "
            "[-D MAKE_PROGRAM=PATH] [-D CXX_COMPILER=PATH] -P ${CMAKE_CURRENT_LIST_FILE}")
    endif()
endforeach()

# The parent chooses its flags, build type and generator for itself: the
# caller's do not reach it from the environment (CI's README step sets
# CXXFLAGS=-Werror). Nor does a toolchain file: the parent needs no
# GoogleTest, and vcpkg's, which finds it on Windows, may add cache entries
# of its own as the first executable is added.
foreach(variable IN ITEMS CXXFLAGS CMAKE_BUILD_TYPE CMAKE_CONFIGURATION_TYPES CMAKE_GENERATOR
        CMAKE_GENERATOR_PLATFORM CMAKE_GENERATOR_TOOLSET CMAKE_GENERATOR_INSTANCE
        CMAKE_EXPORT_COMPILE_COMMANDS CMAKE_TOOLCHAIN_FILE)
    unset(ENV{${variable}})
endforeach()

set(build ${WORK_DIR}/build)
file(REMOVE_RECURSE ${WORK_DIR})

# Each failure is named for the configure it was seen after (stage).
set(failures "")
macro(fail)
    string(APPEND failures "\n  (${stage}) " ${ARGN})
endmacro()

# Runs a command; its output is shown only when it fails.
function(run what)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "The parent project: ${what} failed (${status}):\n${output}")
    endif()
endfunction()

# Reads what the parent wrote down when it was last configured, for
# CONFIGURATION ("" where it has none). A single-config build system has one
# report, named for the configuration it was generated for.
function(read_report configuration)
    file(GLOB reports ${build}/report-*.cmake)
    set(report ${build}/report-${configuration}.cmake)
    if(NOT report IN_LIST reports)
        list(TRANSFORM reports REPLACE "^.*/report-(.*)\\.cmake$" "'\\1'")
        list(JOIN reports ", " generated)
        message(FATAL_ERROR "A project that adds remove-zeros with add_subdirectory does not keep its own:\n"
            "  (${stage}) its build system is generated for the configurations [${generated}], not for '${configuration}'")
    endif()
    include(${report})
    foreach(name IN ITEMS build_type configuration build_testing changed_variables added_variables
            changed_cache added_cache compile_options warnings_as_errors)
        if(NOT DEFINED parent_${name})
            message(FATAL_ERROR "The parent project's report ${report} says nothing of ${name}")
        endif()
        set(parent_${name} "${parent_${name}}" PARENT_SCOPE)
    endforeach()
    file(REMOVE ${reports})
endfunction()

set(configure ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR} -B ${build} -G ${GENERATOR}
    -D REMOVE_ZEROS_SOURCE_DIR=${REMOVE_ZEROS_SOURCE_DIR})
if(GENERATOR_PLATFORM)
    list(APPEND configure -A ${GENERATOR_PLATFORM})
endif()
if(GENERATOR_TOOLSET)
    list(APPEND configure -T ${GENERATOR_TOOLSET})
endif()
if(MAKE_PROGRAM)
    list(APPEND configure -D CMAKE_MAKE_PROGRAM=${MAKE_PROGRAM})
endif()
if(CXX_COMPILER)
    list(APPEND configure -D CMAKE_CXX_COMPILER=${CXX_COMPILER})
endif()

# Fails, naming them, if the list LIST holds anything; % in MESSAGE stands
# for the names.
macro(fail_if_any list message)
    if(${list})
        list(JOIN ${list} ", " names)
        string(REPLACE "%" "${names}" message_with_names "${message}")
        fail("${message_with_names}")
    endif()
endmacro()

# What the parent keeps after each configure, its report read: the build
# type it set (BUILD_TYPE, "" for none) and the configuration it is generated
# for, and all the rest of its own.
macro(check_kept build_type configuration)
    if(NOT parent_build_type STREQUAL "${build_type}")
        fail("CMAKE_BUILD_TYPE is '${parent_build_type}', not '${build_type}' as the parent set it")
    endif()
    if(NOT parent_configuration STREQUAL "${configuration}")
        fail("the build system is generated for '${parent_configuration}', not '${configuration}'")
    endif()
    if(NOT parent_build_testing STREQUAL "ON")
        fail("BUILD_TESTING is '${parent_build_testing}' where the parent's include(CTest) makes it ON")
    endif()
    fail_if_any(parent_changed_variables "adding remove-zeros changed the parent's variables %")
    fail_if_any(parent_added_variables "adding remove-zeros set % in the parent's scope")
    # New cache entries are remove-zeros' own, or those of the modules it
    # includes: GNUInstallDirs' install layout, and CMake's record of a
    # project's version. Its own may change.
    foreach(list IN ITEMS parent_changed_cache parent_added_cache)
        list(FILTER ${list} EXCLUDE REGEX "^(REMOVE_ZEROS_|remove-zeros_)")
    endforeach()
    list(FILTER parent_added_cache EXCLUDE REGEX "^(CMAKE_INSTALL_|_GNUInstallDirs_|CMAKE_PROJECT_VERSION)")
    fail_if_any(parent_changed_cache "adding remove-zeros changed the parent's cache entries %")
    fail_if_any(parent_added_cache "adding remove-zeros put % in the parent's cache")
    if(NOT parent_compile_options STREQUAL "")
        list(JOIN parent_compile_options " " options)
        fail("the parent's program is compiled with options it did not ask for: ${options}")
    endif()
    if(parent_warnings_as_errors)
        fail("the parent's program makes warnings errors (COMPILE_WARNING_AS_ERROR is ${parent_warnings_as_errors})")
    endif()
endmacro()

# First as a parent that sets no build type and makes no packages.
set(stage "no build type")
run("configuring" ${configure})
if(MULTI_CONFIG)
    set(configuration Debug)
else()
    set(configuration "")
endif()
read_report("${configuration}")
check_kept("" "${configuration}")
foreach(file IN ITEMS CPackConfig.cmake CPackSourceConfig.cmake)
    if(EXISTS ${build}/${file})
        fail("remove-zeros made ${file} in a parent that makes no packages")
    endif()
endforeach()

# The parent's tests are its own test alone. A multi-config build lists a
# test as JSON only for a configuration.
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${build} -C Debug --show-only=json-v1
    RESULT_VARIABLE status OUTPUT_VARIABLE listing ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "The parent project: listing its tests failed (${status}):\n${errors}")
endif()
string(JSON count ERROR_VARIABLE error LENGTH "${listing}" tests)
if(error)
    message(FATAL_ERROR "The parent project: CTest's listing of its tests is not what it should be: ${error}")
endif()
set(tests "")
if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
        string(JSON name GET "${listing}" tests ${i} name)
        list(APPEND tests "${name}")
    endforeach()
endif()
if(NOT tests STREQUAL "parent-program")
    list(JOIN tests ", " names)
    fail("the parent's tests are [${names}], not its own parent-program alone")
endif()

# A concept and std::erase, which need C++20, in the parent's own code.
run("building its program" ${CMAKE_COMMAND} --build ${build} --target parent-program --config Debug)

# Then as a parent that sets Debug (where that is how a build type is
# chosen) and makes its own packages.
if(MULTI_CONFIG)
    set(stage "with packages")
    run("configuring it with packages" ${CMAKE_COMMAND} ${build} -D PARENT_PACKAGES=ON)
    read_report(Debug)
    check_kept("" Debug)
else()
    set(stage "Debug, with packages")
    run("configuring it as Debug, with packages" ${CMAKE_COMMAND} ${build} -D PARENT_PACKAGES=ON
        -D CMAKE_BUILD_TYPE=Debug)
    read_report(Debug)
    check_kept(Debug Debug)
endif()
if(NOT EXISTS ${build}/CPackConfig.cmake)
    fail("the parent's include(CPack) made no CPackConfig.cmake")
else()
    file(STRINGS ${build}/CPackConfig.cmake name REGEX "^set\\(CPACK_PACKAGE_NAME ")
    if(NOT name STREQUAL "set(CPACK_PACKAGE_NAME \"parent-packages\")")
        fail("the parent's packages are named by '${name}', not by its own CPACK_PACKAGE_NAME")
    endif()
endif()

if(failures)
    message(FATAL_ERROR "A project that adds remove-zeros with add_subdirectory does not keep its own:${failures}")
endif()
message(STATUS "The parent project builds as C++20 and keeps its own build type, tests, packages, warnings and cache")
