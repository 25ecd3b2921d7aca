# SPDX-License-Identifier: GPL-3.0-or-later
# Modules the console program loads with dlopen when a command needs them,
# so that it starts without the libraries they link (the settings: Qt; the
# archive reader: libarchive). They lie in lib/pellor beside the program's
# bin folder, in the build tree as installed; PELLOR_MODULE_FOLDER is that
# folder relative to the program's. Linux only: on Windows the program links
# what the modules hold.
include(GNUInstallDirs)
file(RELATIVE_PATH PELLOR_MODULE_FOLDER "/${CMAKE_INSTALL_BINDIR}" "/${CMAKE_INSTALL_LIBDIR}/pellor")

# pellor_add_module(<target> <file name without lib and .so> <source>...)
function(pellor_add_module target name)
  add_library(${target} MODULE ${ARGN})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${name}
    LIBRARY_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/src/cli/${PELLOR_MODULE_FOLDER}")
  install(TARGETS ${target} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/pellor)
endfunction()
