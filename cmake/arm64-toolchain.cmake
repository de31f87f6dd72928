# Cross build for arm64 (AArch64) Linux with Debian's cross compiler
# (crossbuild-essential-arm64), against a sysroot that holds the arm64
# libraries and headers: give it as -DCMAKE_SYSROOT=DIR (scripts/test-arm64
# fills build-arm64/sysroot). Programs built here run through qemu-user
# (qemu-user-static): ctest, gtest_discover_tests and add_custom_command
# prefix them with CMAKE_CROSSCOMPILING_EMULATOR, and the tests that start
# the program themselves put LUMO_TARGET_RUNNER (tests/CMakeLists.txt) in
# front of it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

if(NOT CMAKE_SYSROOT)
  message(FATAL_ERROR "arm64 cross build: give the sysroot as -DCMAKE_SYSROOT=DIR")
endif()
set(CMAKE_FIND_ROOT_PATH "${CMAKE_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# pkg-config answers from the sysroot's .pc files, with the sysroot in front
# of the paths they name.
set(ENV{PKG_CONFIG_DIR} "")
set(ENV{PKG_CONFIG_LIBDIR}
    "${CMAKE_SYSROOT}/usr/lib/aarch64-linux-gnu/pkgconfig:${CMAKE_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${CMAKE_SYSROOT}")

# qemu looks up every absolute path the emulated program opens in the
# sysroot first, so that the arm64 loader and libraries are found there by
# their usual names (also those the program opens with dlopen), while
# LD_LIBRARY_PATH stays free for what a test puts in it.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static -L "${CMAKE_SYSROOT}")
