# Run by cpack twice for each package: before it packs the installed tree
# (CPACK_PRE_BUILD_SCRIPTS) and once the package is made
# (CPACK_POST_BUILD_SCRIPTS, which sets CPACK_PACKAGE_FILES). Between them,
# the packages come out the same byte for byte whoever makes them, wherever
# and whenever, under any umask, on any file system.
#
# cpack 3.25 alone does not get there. Its archives (the .tar.gz and the
# zip) hold the files in the order the file system lists them and the user
# and group ids of whoever runs it; the members of its Debian package have
# the modes that the umask gave them; and the package's Installed-Size
# counts the size that the file system reports for each directory. So the
# second run packs each of them again, from the same tree: the .tar.gz with
# GNU tar, the zip with Info-ZIP's zip, the Debian package with dpkg-deb, the
# Debian tool that cpack stands in for. Each in sorted order, owned by root,
# every time stamp SOURCE_DATE_EPOCH.

if(NOT DEFINED CPACK_PACKAGE_FILES)
  # The configured time stamp (see cmake/reproducible.cmake), unless the
  # environment sets one. cpack's archive writer, and everything the second
  # run starts, read it from the environment.
  if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    set(ENV{SOURCE_DATE_EPOCH} "${CPACK_QUILLMAP_SOURCE_DATE_EPOCH}")
  endif()
  # CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS asks for 0755, but the umask
  # still masks what the directories are made with (0700 under umask 077).
  file(GLOB_RECURSE entries LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
  set(directories "${CPACK_TEMPORARY_DIRECTORY}")
  foreach(entry IN LISTS entries)
    if(IS_DIRECTORY "${entry}" AND NOT IS_SYMLINK "${entry}")
      list(APPEND directories "${entry}")
    endif()
  endforeach()
  file(CHMOD ${directories} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
                                                  GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  return()
endif()

set(epoch "$ENV{SOURCE_DATE_EPOCH}")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed)
  if(failed)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "failed (${failed}): ${command}")
  endif()
endfunction()

# Every file and directory under `tree`, relative to it, in byte order.
function(sorted_entries tree out)
  file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${tree}" "${tree}/*")
  list(SORT entries)
  set(${out} "${entries}" PARENT_SCOPE)
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(tree_name "${CPACK_TEMPORARY_DIRECTORY}" NAME)
  get_filename_component(tree_parent "${CPACK_TEMPORARY_DIRECTORY}" DIRECTORY)

  if(package MATCHES "\\.tar\\.gz$")
    file(REMOVE "${package}")
    execute_process(
      COMMAND tar --create --file=- --format=gnu --sort=name --owner=root:0 --group=root:0
              "--mtime=@${epoch}" "--directory=${tree_parent}" "${tree_name}"
      COMMAND gzip -9n
      OUTPUT_FILE "${package}" RESULTS_VARIABLE results)
    if(NOT results STREQUAL "0;0")
      message(FATAL_ERROR "tar | gzip failed (${results}) for ${package}")
    endif()

  elseif(package MATCHES "\\.zip$")
    find_program(ZIP zip)
    if(NOT ZIP)
      message(FATAL_ERROR "the zip is packed again with Info-ZIP's zip (Debian: apt-get install zip)")
    endif()
    # No extra fields (-X): no user or group ids, no time but the MS-DOS
    # one, which is a local time, made in UTC. No directory entries (-D):
    # each file's path names its folder, the tree's top one.
    sorted_entries("${CPACK_TEMPORARY_DIRECTORY}" entries)
    set(files "")
    foreach(entry IN LISTS entries)
      list(APPEND files "${tree_name}/${entry}")
    endforeach()
    run(touch -h -d "@${epoch}" ${files} WORKING_DIRECTORY "${tree_parent}")
    file(REMOVE "${package}")
    execute_process(COMMAND "${CMAKE_COMMAND}" -E env TZ=UTC "${ZIP}" -X -D -q "${package}" ${files}
                    WORKING_DIRECTORY "${tree_parent}" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "zip failed (${failed}) for ${package}")
    endif()

  elseif(package MATCHES "\\.deb$")
    # cpack's control file and md5sums, the installed tree as cpack laid it
    # out, and Installed-Size counted as dpkg-gencontrol counts it: each
    # regular file in KiB, rounded up, and 1 for every other entry.
    set(root "${CPACK_TOPLEVEL_DIRECTORY}/reproducible-deb")
    file(REMOVE_RECURSE "${root}")
    file(MAKE_DIRECTORY "${root}")
    sorted_entries("${CPACK_TEMPORARY_DIRECTORY}" entries)
    set(installed_size 0)
    foreach(entry IN LISTS entries)
      if(NOT entry MATCHES "/")
        # cpack's own files beside the tree: control, data.tar.gz...
        if(NOT IS_DIRECTORY "${CPACK_TEMPORARY_DIRECTORY}/${entry}")
          continue()
        endif()
        run(cp -a "${CPACK_TEMPORARY_DIRECTORY}/${entry}" "${root}/")
      endif()
      if(IS_DIRECTORY "${CPACK_TEMPORARY_DIRECTORY}/${entry}"
         OR IS_SYMLINK "${CPACK_TEMPORARY_DIRECTORY}/${entry}")
        math(EXPR installed_size "${installed_size} + 1")
      else()
        file(SIZE "${CPACK_TEMPORARY_DIRECTORY}/${entry}" size)
        math(EXPR installed_size "${installed_size} + (${size} + 1023) / 1024")
      endif()
    endforeach()
    run(dpkg-deb --control "${package}" "${root}/DEBIAN")
    file(READ "${root}/DEBIAN/control" control)
    string(REGEX REPLACE "\nInstalled-Size: [0-9]+\n" "\nInstalled-Size: ${installed_size}\n"
                         control "${control}")
    # Built-Using, which cpack cannot write, in the alphabetical order of
    # cpack's fields: after Architecture.
    if(NOT CPACK_QUILLMAP_BUILT_USING STREQUAL "")
      string(REGEX REPLACE "(^|\n)(Architecture: [^\n]*\n)"
                           "\\1\\2Built-Using: ${CPACK_QUILLMAP_BUILT_USING}\n" control "${control}")
      if(NOT control MATCHES "\nBuilt-Using: ")
        message(FATAL_ERROR "no Architecture field in ${package}'s control file")
      endif()
    endif()
    file(WRITE "${root}/DEBIAN/control" "${control}")
    file(CHMOD "${root}" "${root}/DEBIAN"
         DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                               WORLD_READ WORLD_EXECUTE)
    file(CHMOD "${root}/DEBIAN/control" "${root}/DEBIAN/md5sums"
         PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    sorted_entries("${root}" entries)
    run(touch -h -d "@${epoch}" . ${entries} WORKING_DIRECTORY "${root}")
    file(REMOVE "${package}")
    run(dpkg-deb --root-owner-group -Zgzip -z9 --build "${root}" "${package}"
        OUTPUT_QUIET)
    file(REMOVE_RECURSE "${root}")
  endif()
endforeach()
