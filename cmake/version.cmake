# The project's version, from one place: the first line of debian/changelog,
# "quillmap (X.Y.Z[-REVISION]) DISTRIBUTION; urgency=...". Read here with
# CMake alone, so that configure needs no Debian tool. Included before
# project(), which takes its version from here, and run as a script by
# .ci/version (cmake -P), which prints QUILLMAP_VERSION.
#
# A released entry gives X.Y.Z; an UNRELEASED one, the next version in the
# making, gives X.Y.Z~dev, which Debian sorts before the release and after
# the one before it; an entry that already says X.Y.Z~dev (the changelog
# that .ci/package hands dpkg-buildpackage between releases) gives that. The
# Debian revision (-1) is the package's, not the program's, and is left out.
# QUILLMAP_VERSION is that full string, for file names, the man page and the
# web page's footer; QUILLMAP_VERSION_NUMBER is the bare X.Y.Z, for
# project() and what needs numbers (PROJECT_VERSION). QUILLMAP_DATE, the
# man page's date, is the day of the entry's trailer line.
#
# The time stamp of what is packaged is not set here: .ci/package and
# dpkg-buildpackage set SOURCE_DATE_EPOCH where the packages are made, so
# a new commit does not configure again.

get_filename_component(quillmap_source_dir "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(changelog "${quillmap_source_dir}/debian/changelog")
file(STRINGS "${changelog}" changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^([a-z0-9.+-]+) \\(([^)]*)\\) ([A-Za-z0-9-]+)[\\;]")
  message(FATAL_ERROR "debian/changelog's first line is not an entry's: \"${changelog_top}\"")
endif()
set(changelog_source "${CMAKE_MATCH_1}")
set(changelog_version "${CMAKE_MATCH_2}")
set(changelog_distribution "${CMAKE_MATCH_3}")
if(NOT changelog_source STREQUAL "quillmap")
  message(FATAL_ERROR "debian/changelog's top entry is of ${changelog_source}, not of quillmap")
endif()
# A plain X.Y.Z (~dev only while UNRELEASED), with at most a Debian revision:
# no epoch.
if(NOT changelog_version MATCHES "^([0-9]+\\.[0-9]+\\.[0-9]+)(~dev)?(-[0-9]+)?$"
   OR (changelog_version MATCHES "~dev" AND NOT changelog_distribution STREQUAL "UNRELEASED"))
  message(FATAL_ERROR "debian/changelog's top entry is version ${changelog_version}, not X.Y.Z")
endif()
string(REGEX REPLACE "[~-].*" "" QUILLMAP_VERSION_NUMBER "${changelog_version}")
if(changelog_distribution STREQUAL "UNRELEASED")
  set(QUILLMAP_VERSION "${QUILLMAP_VERSION_NUMBER}~dev")
else()
  set(QUILLMAP_VERSION "${QUILLMAP_VERSION_NUMBER}")
endif()

if(CMAKE_SCRIPT_MODE_FILE)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${QUILLMAP_VERSION}")
  return()
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${changelog}")

# The man page's date: the day of the top entry's trailer line,
# " -- NAME <ADDRESS>  Mon, 21 Dec 2026 07:56:09 +0000".
file(STRINGS "${changelog}" changelog_trailer REGEX "^ -- " LIMIT_COUNT 1)
if(NOT changelog_trailer MATCHES "  [A-Z][a-z][a-z], ([0-9]?[0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "debian/changelog's top entry has no date: \"${changelog_trailer}\"")
endif()
set(day "${CMAKE_MATCH_1}")
set(year "${CMAKE_MATCH_3}")
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months "${CMAKE_MATCH_2}" month)
if(month LESS 0)
  message(FATAL_ERROR "debian/changelog's top entry's month is not one: \"${changelog_trailer}\"")
endif()
math(EXPR month "${month} + 1")
string(LENGTH "${day}" length)
if(length EQUAL 1)
  set(day "0${day}")
endif()
if(month LESS 10)
  set(month "0${month}")
endif()
set(QUILLMAP_DATE "${year}-${month}-${day}")
