# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-building for 64-bit Windows with Debian's mingw-w64 (the posix
# thread model, which std::thread and std::mutex need). Programs come from
# the build machine; libraries, headers and CMake packages only from the
# target's root (and what CMAKE_PREFIX_PATH adds, such as the mingw Qt).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
# The libraries scripts/build-windows builds for the target (Qt, GoogleTest,
# libarchive and its compressors) each lie in a prefix of their own, named in
# PELLOR_TARGET_PREFIXES and searched as the target's root is.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${PELLOR_TARGET_PREFIXES})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PELLOR_TARGET_PREFIXES)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
