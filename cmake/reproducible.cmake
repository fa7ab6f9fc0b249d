# The release's version and time stamp, each from one place, so that the same
# commit makes the same packages byte for byte wherever and whenever it is
# built.
#
# The version is project()'s. The Debian changelog's top entry must name it:
# a new version needs its entry before anything is built.
#
# The one time stamp that the packages carry is SOURCE_DATE_EPOCH (seconds
# since 1970, https://reproducible-builds.org/specs/source-date-epoch/): the
# environment's when it sets one; otherwise the date of the commit being
# built; in a tree that is not a git checkout (a source archive), the date of
# the changelog's top entry, which is what dpkg takes for a Debian package.
# cpack gets it through cmake/cpack-reproducible.cmake.

file(STRINGS "${PROJECT_SOURCE_DIR}/packaging/changelog" changelog_lines)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${PROJECT_SOURCE_DIR}/packaging/changelog")
list(GET changelog_lines 0 changelog_top)
if(NOT changelog_top MATCHES "^${PROJECT_NAME} \\(([^)]+)\\) ")
  message(FATAL_ERROR "packaging/changelog does not begin with an entry of ${PROJECT_NAME}: "
                      "\"${changelog_top}\"")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/changelog's top entry is version ${CMAKE_MATCH_1}, the "
                      "project's version is ${PROJECT_VERSION}: add an entry for ${PROJECT_VERSION}")
endif()

# Seconds since 1970 of a changelog date such as "Mon, 21 Dec 2026 00:00:00 +0000".
function(quillmap_changelog_epoch date out)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  if(NOT date MATCHES
     "^[A-Z][a-z][a-z], ([0-9]?[0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ([0-9][0-9]):([0-9][0-9]):([0-9][0-9]) ([-+])([0-9][0-9])([0-9][0-9])$")
    message(FATAL_ERROR "packaging/changelog: \"${date}\" is not a date as dpkg writes them")
  endif()
  set(day ${CMAKE_MATCH_1})
  list(FIND months "${CMAKE_MATCH_2}" month)
  if(month LESS 0)
    message(FATAL_ERROR "packaging/changelog: no month \"${CMAKE_MATCH_2}\" in \"${date}\"")
  endif()
  # Days since 1970-01-01 in the proleptic Gregorian calendar, counted in
  # years that begin on 1 March so that the leap day comes last.
  math(EXPR month "${month} + 1")
  math(EXPR year "${CMAKE_MATCH_3}")
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
    math(EXPR month "${month} + 9")
  else()
    math(EXPR month "${month} - 3")
  endif()
  math(EXPR era "${year} / 400")
  math(EXPR year_of_era "${year} - ${era} * 400")
  math(EXPR day_of_year "(153 * ${month} + 2) / 5 + ${day} - 1")
  math(EXPR day_of_era
       "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
  math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
  math(EXPR offset "(${CMAKE_MATCH_8} * 60 + ${CMAKE_MATCH_9}) * 60")
  if(CMAKE_MATCH_7 STREQUAL "+")
    math(EXPR offset "0 - ${offset}")
  endif()
  math(EXPR epoch
       "${days} * 86400 + ${CMAKE_MATCH_4} * 3600 + ${CMAKE_MATCH_5} * 60 + ${CMAKE_MATCH_6} + ${offset}")
  set(${out} ${epoch} PARENT_SCOPE)
endfunction()

set(QUILLMAP_SOURCE_DATE_EPOCH "")
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(QUILLMAP_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
  set(epoch_from "the environment")
else()
  # The commit's date, if this tree is a git checkout of its own, and not
  # a source archive unpacked inside some other repository.
  find_package(Git QUIET)
  if(Git_FOUND)
    execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse --show-toplevel --absolute-git-dir
                    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
                    OUTPUT_VARIABLE git_dirs RESULT_VARIABLE git_failed
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT git_failed)
      string(REPLACE "\n" ";" git_dirs "${git_dirs}")
      list(GET git_dirs 0 git_top)
      list(GET git_dirs 1 git_dir)
      file(REAL_PATH "${PROJECT_SOURCE_DIR}" source_dir)
      file(REAL_PATH "${git_top}" git_top)
    endif()
    if(NOT git_failed AND git_top STREQUAL source_dir)
      execute_process(COMMAND "${GIT_EXECUTABLE}" log -1 --format=%ct
                      WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
                      OUTPUT_VARIABLE QUILLMAP_SOURCE_DATE_EPOCH RESULT_VARIABLE git_failed
                      OUTPUT_STRIP_TRAILING_WHITESPACE)
      if(git_failed)
        message(FATAL_ERROR "git cannot read the date of the commit in ${PROJECT_SOURCE_DIR}")
      endif()
      set(epoch_from "the commit's date")
      # A new commit or checkout moves HEAD and appends to its log: configure
      # again then, for the new date.
      if(EXISTS "${git_dir}/logs/HEAD")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${git_dir}/logs/HEAD")
      else()
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${git_dir}/HEAD")
      endif()
    endif()
  endif()
  if(QUILLMAP_SOURCE_DATE_EPOCH STREQUAL "")
    set(changelog_trailers "${changelog_lines}")
    list(FILTER changelog_trailers INCLUDE REGEX "^ -- ")
    list(GET changelog_trailers 0 changelog_trailer)
    if(NOT changelog_trailer MATCHES "^ -- .+>  (.+)$")
      message(FATAL_ERROR "packaging/changelog: no date in \"${changelog_trailer}\"")
    endif()
    quillmap_changelog_epoch("${CMAKE_MATCH_1}" QUILLMAP_SOURCE_DATE_EPOCH)
    set(epoch_from "the changelog's top entry: not a git checkout")
  endif()
endif()
if(NOT QUILLMAP_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is \"${QUILLMAP_SOURCE_DATE_EPOCH}\", "
                      "not a number of seconds since 1970")
endif()
message(STATUS "SOURCE_DATE_EPOCH: ${QUILLMAP_SOURCE_DATE_EPOCH}, from ${epoch_from}")
set(QUILLMAP_VERSION "${PROJECT_VERSION}")
