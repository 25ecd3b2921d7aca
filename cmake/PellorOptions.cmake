# SPDX-License-Identifier: GPL-3.0-or-later
# One interface target carries the language level, the warnings and the
# sanitizer switches, so every library and program is built the same way.
add_library(pellor_options INTERFACE)
target_compile_features(pellor_options INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)

target_compile_options(pellor_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
  -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual
  -Wimplicit-fallthrough)
if(PELLOR_WERROR)
  target_compile_options(pellor_options INTERFACE -Werror)
endif()

if(PELLOR_SANITIZE)
  target_compile_options(pellor_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(pellor_options INTERFACE -fsanitize=address,undefined)
endif()

# The fuzz build instruments every library for libFuzzer's coverage; only the
# fuzz targets themselves link libFuzzer's main.
if(PELLOR_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "PELLOR_FUZZ needs clang (CC=clang CXX=clang++)")
  endif()
  target_compile_options(pellor_options INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer)
  target_link_options(pellor_options INTERFACE -fsanitize=address,undefined)
endif()
