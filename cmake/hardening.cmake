# The programs hardened as Debian hardens its own packages.
#
# Linux, with QUILLMAP_DPKG_BUILDFLAGS: the compiler and linker flags that
# dpkg-buildflags gives for the target's Debian architecture, asked at
# configure, with every hardening feature (hardening=+all). They go before
# the build type's own flags, so Release's -O3 still wins over their -O2.
# Their -g is left out: the benchmark measures the program, and LTO writes
# its temporary file names into the debug information. On amd64 also
# -fcf-protection, which Debian 13's dpkg adds and Debian 12's does not yet.
#
# Windows: ASLR (high-entropy on win64) and DEP, and the stack protector,
# whose runtime (libssp) is linked in with the rest.

if(MINGW)
  add_compile_options(-fstack-protector-strong)
  add_link_options(-fstack-protector-strong -Wl,--dynamicbase -Wl,--nxcompat)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    add_link_options(-Wl,--high-entropy-va)
  endif()
  return()
endif()

option(QUILLMAP_DPKG_BUILDFLAGS "Build with dpkg-buildflags' hardening flags (Debian: dpkg-dev)"
       OFF)
if(NOT QUILLMAP_DPKG_BUILDFLAGS OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()

find_program(DPKG_ARCHITECTURE dpkg-architecture)
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT DPKG_ARCHITECTURE OR NOT DPKG_BUILDFLAGS)
  message(FATAL_ERROR "QUILLMAP_DPKG_BUILDFLAGS needs dpkg-buildflags (Debian: apt-get install dpkg-dev)")
endif()

# The target's Debian architecture, from the compiler's own GNU triple: the
# armhf package's program is armel code (cmake/arm-linux-gnueabi.cmake).
execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -dumpmachine
                OUTPUT_VARIABLE gnu_type OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE failed)
if(NOT failed)
  execute_process(COMMAND "${DPKG_ARCHITECTURE}" -t "${gnu_type}" -qDEB_HOST_ARCH
                  OUTPUT_VARIABLE QUILLMAP_HOST_ARCH OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE failed ERROR_QUIET)
endif()
if(failed OR QUILLMAP_HOST_ARCH STREQUAL "")
  message(FATAL_ERROR "no Debian architecture for ${CMAKE_CXX_COMPILER} (\"${gnu_type}\")")
endif()

# Run in the source tree, so that their -ffile-prefix-map maps it to ".",
# as ours does.
foreach(flags CPPFLAGS CXXFLAGS LDFLAGS)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env "DEB_HOST_ARCH=${QUILLMAP_HOST_ARCH}"
            DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_CXXFLAGS_MAINT_STRIP=-g
            "${DPKG_BUILDFLAGS}" --get ${flags}
    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
    OUTPUT_VARIABLE dpkg_${flags} OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "dpkg-buildflags --get ${flags} failed for ${QUILLMAP_HOST_ARCH}")
  endif()
endforeach()
if(QUILLMAP_HOST_ARCH STREQUAL "amd64")
  string(APPEND dpkg_CXXFLAGS " -fcf-protection")
endif()
string(APPEND CMAKE_CXX_FLAGS " ${dpkg_CPPFLAGS} ${dpkg_CXXFLAGS}")
string(APPEND CMAKE_EXE_LINKER_FLAGS " ${dpkg_LDFLAGS}")
message(STATUS "dpkg-buildflags for ${QUILLMAP_HOST_ARCH}: ${dpkg_CPPFLAGS} ${dpkg_CXXFLAGS} "
               "${dpkg_LDFLAGS}")
