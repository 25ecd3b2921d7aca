# SPDX-License-Identifier: GPL-3.0-or-later
# A Windows program runs from its own folder: the DLLs it needs that Windows
# does not bring (Qt's, and the mingw C++ runtime Qt's are built against)
# are copied beside it after each link, so that the build folder runs as it
# stands, under Wine or on Windows.
set(PELLOR_MINGW_RUNTIME_DLLS "")
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(IS_ABSOLUTE "${found}" AND EXISTS "${found}")
    list(APPEND PELLOR_MINGW_RUNTIME_DLLS "${found}")
  endif()
endforeach()

function(pellor_deploy_runtime target)
  set(dlls ${PELLOR_MINGW_RUNTIME_DLLS})
  foreach(lib ${ARGN})
    list(APPEND dlls "$<TARGET_FILE:${lib}>")
  endforeach()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${dlls} "$<TARGET_FILE_DIR:${target}>"
    VERBATIM)
endfunction()
