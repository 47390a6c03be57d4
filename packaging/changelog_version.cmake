# The package's changelog must begin with an entry for the project's version: its first line is
# "election-board (VERSION) DISTRIBUTION; urgency=...". Included by the build, which stops when they
# differ, or run alone: cmake -DCHANGELOG=FILE -DVERSION=VERSION -P changelog_version.cmake
function(check_changelog_version changelog version)
  file(READ "${changelog}" text)
  string(REGEX MATCH "^[^\n]*" first_line "${text}")
  if(NOT first_line MATCHES "^election-board \\(([^)]+)\\) [a-z-]+;")
    message(FATAL_ERROR "${changelog}: the first line is not an entry of election-board: \"${first_line}\"")
  endif()
  if(NOT CMAKE_MATCH_1 STREQUAL version)
    message(FATAL_ERROR "${changelog} begins at version ${CMAKE_MATCH_1}, but the project is at "
                        "${version}: add an entry for ${version} at its top")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  check_changelog_version("${CHANGELOG}" "${VERSION}")
endif()
