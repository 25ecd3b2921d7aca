# SPDX-License-Identifier: GPL-3.0-or-later
# pellor_forbid_includes(<folder> <layer>...): fails the configure step when a
# source file of <folder> includes a header of one of the layers (a folder
# of src). The libraries share one include root, so a header of a layer a
# library does not link would still be found; this keeps the arrows one way.
function(pellor_forbid_includes folder)
  file(GLOB sources CONFIGURE_DEPENDS "${folder}/*.h" "${folder}/*.cpp")
  foreach(layer ${ARGN})
    foreach(source ${sources})
      file(STRINGS "${source}" reaching REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]${layer}/")
      if(reaching)
        message(FATAL_ERROR "${source} includes a header of src/${layer}: ${reaching}")
      endif()
    endforeach()
  endforeach()
endfunction()

# pellor_forbid_qt_includes(<folder>): fails the configure step when a source
# file of <folder> includes a Qt header (<QString>, <QtCore/...>) or a header
# of src/ui outside src/ui/text, which bring Qt: the folder is pellor-cli's too.
function(pellor_forbid_qt_includes folder)
  file(GLOB sources CONFIGURE_DEPENDS "${folder}/*.h" "${folder}/*.cpp")
  foreach(source ${sources})
    file(STRINGS "${source}" reaching REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](Q|ui/)")
    list(FILTER reaching EXCLUDE REGEX "[\"<]ui/text/")
    if(reaching)
      message(FATAL_ERROR "${source} includes a header that brings Qt: ${reaching}")
    endif()
  endforeach()
endfunction()
