# Read by cpack for a cross-built Debian package, in place of dpkg-shlibdeps,
# which knows the cross sysroot's libraries only as libc6-arm64-cross and the
# like. Sets Depends from the program itself: for each library it needs, the
# Debian package of that library at the highest symbol version the program
# uses from it, which is the floor dpkg-shlibdeps works out from the
# libraries' symbols for a native package. A library not known here stops
# the package. A statically linked program (the ARM one) loads no library
# and needs no package: it gets no Depends.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
# objdump's headings are read in English, whatever the builder's locale.
execute_process(COMMAND "${CMAKE_COMMAND}" -E env LC_ALL=C "${QUILLMAP_OBJDUMP}" -p
                        "${QUILLMAP_PROGRAM}"
                OUTPUT_VARIABLE headers RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${QUILLMAP_OBJDUMP} cannot read ${QUILLMAP_PROGRAM}")
endif()
# Only a dynamically linked program has a dynamic section.
if(NOT headers MATCHES "\nDynamic Section:")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
  message(STATUS "Depends: none, ${QUILLMAP_PROGRAM} is statically linked")
  return()
endif()

# Each library as the dynamic section names it, its package and the prefix
# of its symbol versions.
# The dynamic loader is named too when the program takes a symbol from it
# (arm64's stack protector canary, __stack_chk_guard); libc6 ships it.
set(known_libraries "libc.so.6;libc6;GLIBC_" "ld-linux-aarch64.so.1;libc6;GLIBC_"
                    "libgcc_s.so.1;libgcc-s1;GCC_")

# "required from LIBRARY:" opens the lines of that library's versions.
string(REGEX REPLACE "\n  required from ([^:\n]+):" "\n;\\1;" references "${headers}")
string(REGEX MATCHALL "NEEDED +[^\n]+" needed "${headers}")
set(depends "")
set(packages "")
foreach(entry IN LISTS needed)
  string(REGEX REPLACE "NEEDED +" "" library "${entry}")
  list(FIND known_libraries "${library}" i)
  if(i LESS 0)
    message(FATAL_ERROR "the program needs ${library}: give the package its Depends for it")
  endif()
  math(EXPR i "${i} + 1")
  list(GET known_libraries ${i} package)
  math(EXPR i "${i} + 1")
  list(GET known_libraries ${i} prefix)
  # The versions listed after "required from LIBRARY:", up to the next one.
  set(versions "")
  string(FIND "${references}" ";${library};" at)
  if(at GREATER_EQUAL 0)
    string(SUBSTRING "${references}" ${at} -1 block)
    string(REGEX REPLACE "^;[^;]+;([^;]*).*" "\\1" block "${block}")
    string(REGEX MATCHALL "${prefix}[0-9.]+" versions "${block}")
  endif()
  # One Depends for each package, at the highest floor of its libraries.
  list(APPEND packages "${package}")
  foreach(version IN LISTS versions)
    string(REPLACE "${prefix}" "" version "${version}")
    if(NOT DEFINED "floor_${package}" OR version VERSION_GREATER "${floor_${package}}")
      set("floor_${package}" "${version}")
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES packages)
foreach(package IN LISTS packages)
  if(DEFINED "floor_${package}")
    list(APPEND depends "${package} (>= ${floor_${package}})")
  else()
    list(APPEND depends "${package}")
  endif()
endforeach()
list(SORT depends)
string(REPLACE ";" ", " CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}")
message(STATUS "Depends: ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
