# SPDX-License-Identifier: MIT
# Read by cpack for each package it makes. The Debian package holds the
# program's own files and the Debian component (copyright, changelog and
# lintian override); every other package holds the program's own files alone.
if(CPACK_GENERATOR STREQUAL "DEB")
    list(GET CPACK_INSTALL_CMAKE_PROJECTS 0 build_dir)
    list(GET CPACK_INSTALL_CMAKE_PROJECTS 1 project)
    set(CPACK_INSTALL_CMAKE_PROJECTS
        "${build_dir};${project};Unspecified;/"
        "${build_dir};${project};debian;/")
endif()
