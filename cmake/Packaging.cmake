# Manual pages, install rules and the Debian package.
#
#   cmake --install build --prefix /usr/local   installs the programs, the manual pages and the docs
#   make package                                builds build/hillcast_<version>_<arch>.deb

include(GNUInstallDirs)

# --- Manual pages ----------------------------------------------------------
# hillcast.1 is written by hand. hillcast-batch.1 is generated from its
# template: the synopsis, the options and the example come from the option
# table in src/app/batch_options.cpp, the one the parser and --help use.
# Both are installed gzipped, as Debian does.
set(HILLCAST_MAN_DIR ${PROJECT_BINARY_DIR}/man)
file(MAKE_DIRECTORY ${HILLCAST_MAN_DIR})

add_executable(hillcast-batch-page ${PROJECT_SOURCE_DIR}/man/batch_page.cpp)
target_link_libraries(hillcast-batch-page PRIVATE hillcast_batch_cli)
set_target_properties(hillcast-batch-page PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${HILLCAST_MAN_DIR})

add_custom_command(
  OUTPUT ${HILLCAST_MAN_DIR}/hillcast-batch.1
  COMMAND hillcast-batch-page ${PROJECT_SOURCE_DIR}/man/hillcast-batch.1.in
          ${HILLCAST_MAN_DIR}/hillcast-batch.1 ${PROJECT_VERSION}
  DEPENDS hillcast-batch-page ${PROJECT_SOURCE_DIR}/man/hillcast-batch.1.in
  COMMENT "Generating the manual page hillcast-batch.1"
  VERBATIM)
add_custom_command(
  OUTPUT ${HILLCAST_MAN_DIR}/hillcast.1
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/man/hillcast.1 ${HILLCAST_MAN_DIR}/hillcast.1
  DEPENDS ${PROJECT_SOURCE_DIR}/man/hillcast.1
  VERBATIM)

set(HILLCAST_MAN_PAGES)
foreach(page hillcast.1 hillcast-batch.1)
  # -n: no name or time stamp in the archive, so the package is reproducible.
  add_custom_command(
    OUTPUT ${HILLCAST_MAN_DIR}/${page}.gz
    COMMAND gzip -9 -n -f -k ${page}
    DEPENDS ${HILLCAST_MAN_DIR}/${page}
    WORKING_DIRECTORY ${HILLCAST_MAN_DIR}
    VERBATIM)
  list(APPEND HILLCAST_MAN_PAGES ${HILLCAST_MAN_DIR}/${page}.gz)
endforeach()
add_custom_target(man-pages ALL DEPENDS ${HILLCAST_MAN_PAGES})

# --- Install rules ---------------------------------------------------------
# Installing and packaging take what is built and never start a build
# themselves (cpack runs the install target): "make package" builds first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
install(TARGETS hillcast hillcast-batch RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${HILLCAST_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
set(HILLCAST_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/hillcast)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${HILLCAST_DOC_DIR})
# docs/ keeps its name, so that the README's links work in the installed copy.
install(FILES ${PROJECT_SOURCE_DIR}/bench/results.md DESTINATION ${HILLCAST_DOC_DIR}/bench)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${HILLCAST_DOC_DIR}/docs
        FILES_MATCHING PATTERN "*.md" PATTERN "*.png")

# --- Debian package --------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME hillcast)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "HILLCAST developers")
set(CPACK_PACKAGE_CONTACT "HILLCAST developers <dev@hillcast.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn a formula y = f(x,z) into a 3-D surface for POV-Ray")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # hillcast_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "HILLCAST developers <dev@hillcast.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The body only: CPack puts CPACK_PACKAGE_DESCRIPTION_SUMMARY in front of it
# as the synopsis line and indents the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "HILLCAST samples a formula such as 2*sin(x)+z^2 over a rectangular grid and
writes two POV-Ray files: NAME.inc, the surface as a union of smooth
triangles, and NAME.pov, a ready-to-render scene with a camera and a light.

hillcast is an interactive text-mode form; hillcast-batch does the same job
from the command line.")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "povray")

# dpkg-shlibdeps (dpkg-dev) derives the dependencies from the binaries, with
# the versions they were linked against: libc6, libstdc++6, libgcc-s1 and the
# ncurses runtime of the interactive tool (libncursesw6, libtinfo6). Without
# it they are declared by hand.
find_program(HILLCAST_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(HILLCAST_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libncursesw6, libtinfo6, libc6, libstdc++6, libgcc-s1")
endif()

include(CPack)
