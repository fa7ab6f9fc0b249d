# The release's version and time stamp, each from one place, so that the same
# commit makes the same packages byte for byte wherever and whenever it is
# built. Included before project(), which takes its version from here, and
# run as a script by .ci/version (cmake -P), which prints QUILLMAP_VERSION.
#
# The version is the Debian changelog's top entry's, read with dpkg-dev's
# dpkg-parsechangelog. A released entry (unstable) gives that version; an
# UNRELEASED one, the next version in the making, gives it with "~dev"
# appended, which Debian sorts before the release and after the one before
# it; an entry that already says X.Y.Z~dev (the changelog that .ci/package
# hands dpkg-buildpackage between releases) gives that. QUILLMAP_VERSION is
# that full string, for file names, the man page and
# the web page's footer; QUILLMAP_VERSION_NUMBER is the bare X.Y.Z, for
# project() and what needs numbers (PROJECT_VERSION).
#
# The one time stamp that the packages carry is SOURCE_DATE_EPOCH (seconds
# since 1970, https://reproducible-builds.org/specs/source-date-epoch/): the
# environment's when it sets one; otherwise, for a released top entry, that
# entry's date, which a git checkout and a source archive (git archive) of
# it share, and which dpkg-buildpackage takes for a Debian package too; for
# an UNRELEASED one, the date of the commit being built, or the entry's date
# in a tree that is not a git checkout. .ci/version --epoch prints it by
# this rule, for the scripts that package and record the build.

get_filename_component(quillmap_source_dir "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(changelog "${quillmap_source_dir}/debian/changelog")
find_program(DPKG_PARSECHANGELOG dpkg-parsechangelog)
if(NOT DPKG_PARSECHANGELOG)
  message(FATAL_ERROR "dpkg-parsechangelog is needed to read the version from debian/changelog "
                      "(Debian: apt-get install dpkg-dev, which build-essential brings)")
endif()
foreach(field Source Version Distribution Timestamp)
  execute_process(COMMAND "${DPKG_PARSECHANGELOG}" -l "${changelog}" -S ${field}
                  OUTPUT_VARIABLE changelog_${field} RESULT_VARIABLE failed
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(failed OR changelog_${field} STREQUAL "")
    message(FATAL_ERROR "dpkg-parsechangelog cannot read the ${field} of debian/changelog's top entry")
  endif()
endforeach()
if(NOT changelog_Source STREQUAL "quillmap")
  message(FATAL_ERROR "debian/changelog's top entry is of ${changelog_Source}, not of quillmap")
endif()
# A native package: a plain X.Y.Z, no epoch and no Debian revision.
if(NOT changelog_Version MATCHES "^([0-9]+\\.[0-9]+\\.[0-9]+)(~dev)?$"
   OR (CMAKE_MATCH_2 AND NOT changelog_Distribution STREQUAL "UNRELEASED"))
  message(FATAL_ERROR "debian/changelog's top entry is version ${changelog_Version}, not X.Y.Z")
endif()
set(QUILLMAP_VERSION_NUMBER "${CMAKE_MATCH_1}")
if(CMAKE_MATCH_2)
  set(QUILLMAP_VERSION "${changelog_Version}")
elseif(changelog_Distribution STREQUAL "UNRELEASED")
  set(QUILLMAP_VERSION "${changelog_Version}~dev")
else()
  set(QUILLMAP_VERSION "${changelog_Version}")
endif()

if(CMAKE_SCRIPT_MODE_FILE AND NOT QUILLMAP_PRINT STREQUAL "epoch")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${QUILLMAP_VERSION}")
  return()
endif()
if(NOT CMAKE_SCRIPT_MODE_FILE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${changelog}")
endif()

# The man page's date: the day of the changelog's top entry, in UTC.
execute_process(COMMAND date -u -d "@${changelog_Timestamp}" +%Y-%m-%d
                OUTPUT_VARIABLE QUILLMAP_DATE RESULT_VARIABLE failed
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(failed OR NOT QUILLMAP_DATE MATCHES "^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$")
  message(FATAL_ERROR "date cannot write the changelog's time stamp ${changelog_Timestamp} as a day")
endif()

set(QUILLMAP_SOURCE_DATE_EPOCH "")
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(QUILLMAP_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
  set(epoch_from "the environment")
elseif(NOT changelog_Distribution STREQUAL "UNRELEASED")
  set(QUILLMAP_SOURCE_DATE_EPOCH "${changelog_Timestamp}")
  set(epoch_from "the released changelog entry")
else()
  # The commit's date, if this tree is a git checkout of its own, and not
  # a source archive unpacked inside some other repository.
  find_package(Git QUIET)
  if(Git_FOUND)
    execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse --show-toplevel --absolute-git-dir
                    WORKING_DIRECTORY "${quillmap_source_dir}"
                    OUTPUT_VARIABLE git_dirs RESULT_VARIABLE git_failed
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT git_failed)
      string(REPLACE "\n" ";" git_dirs "${git_dirs}")
      list(GET git_dirs 0 git_top)
      list(GET git_dirs 1 git_dir)
      file(REAL_PATH "${quillmap_source_dir}" source_dir)
      file(REAL_PATH "${git_top}" git_top)
    endif()
    if(NOT git_failed AND git_top STREQUAL source_dir)
      execute_process(COMMAND "${GIT_EXECUTABLE}" log -1 --format=%ct
                      WORKING_DIRECTORY "${quillmap_source_dir}"
                      OUTPUT_VARIABLE QUILLMAP_SOURCE_DATE_EPOCH RESULT_VARIABLE git_failed
                      OUTPUT_STRIP_TRAILING_WHITESPACE)
      if(git_failed)
        message(FATAL_ERROR "git cannot read the date of the commit in ${quillmap_source_dir}")
      endif()
      set(epoch_from "the commit's date")
      # A new commit or checkout moves HEAD and appends to its log: configure
      # again then, for the new date.
      if(CMAKE_SCRIPT_MODE_FILE)
      elseif(EXISTS "${git_dir}/logs/HEAD")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${git_dir}/logs/HEAD")
      else()
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${git_dir}/HEAD")
      endif()
    endif()
  endif()
  if(QUILLMAP_SOURCE_DATE_EPOCH STREQUAL "")
    set(QUILLMAP_SOURCE_DATE_EPOCH "${changelog_Timestamp}")
    set(epoch_from "the changelog's top entry: not a git checkout")
  endif()
endif()
if(NOT QUILLMAP_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is \"${QUILLMAP_SOURCE_DATE_EPOCH}\", "
                      "not a number of seconds since 1970")
endif()
if(CMAKE_SCRIPT_MODE_FILE)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${QUILLMAP_SOURCE_DATE_EPOCH}")
  return()
endif()
message(STATUS "SOURCE_DATE_EPOCH: ${QUILLMAP_SOURCE_DATE_EPOCH}, from ${epoch_from}")
