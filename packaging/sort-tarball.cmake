# SPDX-License-Identifier: MIT
# Run by cpack after it makes each package. CPack 3.25 writes the members of
# a .tar.gz in the order the file system lists its directories, which is not
# the same on every file system, so two builds of the same sources could make
# two archives. This writes the archive again with its members in name order,
# each with the mode, owner and time that CPack gave it.

if(NOT CPACK_GENERATOR STREQUAL "TGZ")
    return()
endif()

find_program(tar NAMES gtar tar)
execute_process(COMMAND ${tar} --sort=name --version RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
if(NOT status EQUAL 0)
    message(STATUS "remove-zeros: no GNU tar here; the .tar.gz keeps the file system's order")
    return()
endif()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
    set(unpacked ${package}.unpacked)
    file(REMOVE_RECURSE ${unpacked})
    file(MAKE_DIRECTORY ${unpacked})
    execute_process(COMMAND ${tar} -xpzf ${package} -C ${unpacked} COMMAND_ERROR_IS_FATAL ANY)

    # Every member, and not the top directory, which the archive has no
    # entry for.
    file(GLOB_RECURSE members LIST_DIRECTORIES true RELATIVE ${unpacked} ${unpacked}/*)
    list(FILTER members INCLUDE REGEX "/")
    list(SORT members)
    list(JOIN members "\n" listing)
    file(WRITE ${unpacked}.list "${listing}\n")

    execute_process(
        COMMAND ${tar} -c -f ${package} --format=gnu "--use-compress-program=gzip -9n"
            --owner=root:0 --group=root:0
            -C ${unpacked} --no-recursion --verbatim-files-from -T ${unpacked}.list
        COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE ${unpacked} ${unpacked}.list)
endforeach()
