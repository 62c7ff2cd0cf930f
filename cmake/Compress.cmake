# SPDX-License-Identifier: MIT
# Compresses a file at build time, as man(1) reads manual pages and Debian
# wants them and its changelogs; -n leaves out the name and time, so that
# every build makes the same bytes.

find_program(REMOVE_ZEROS_GZIP gzip)

# Sets OUTPUT_VARIABLE to the compressed copy of SOURCE in the current build
# directory, made by the target TARGET; to nothing where there is no gzip.
function(remove_zeros_compress target source output_variable)
    if(NOT REMOVE_ZEROS_GZIP)
        set(${output_variable} "" PARENT_SCOPE)
        return()
    endif()
    get_filename_component(name ${source} NAME)
    set(copy ${CMAKE_CURRENT_BINARY_DIR}/${name})
    add_custom_command(OUTPUT ${copy}.gz
        COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/${source} ${copy}
        COMMAND ${REMOVE_ZEROS_GZIP} -9nf ${copy}
        DEPENDS ${source}
        COMMENT "Compressing ${source}"
        VERBATIM)
    add_custom_target(${target} ALL DEPENDS ${copy}.gz)
    set(${output_variable} ${copy}.gz PARENT_SCOPE)
endfunction()
