# VORLIN_RELEASE_DATE: the day of this version's entry in the package's changelog (YYYY-MM-DD),
# which the metainfo names and no correct clock precedes.
set(vorlin_changelog ${CMAKE_SOURCE_DIR}/resources/install/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${vorlin_changelog})
file(STRINGS ${vorlin_changelog} vorlin_changelog_trailer REGEX "^ -- " LIMIT_COUNT 1)
string(REGEX MATCH "[0-9]+ [A-Z][a-z][a-z] [0-9][0-9][0-9][0-9]" vorlin_changelog_day "${vorlin_changelog_trailer}")
execute_process(COMMAND date -u -d "${vorlin_changelog_day}" +%Y-%m-%d OUTPUT_VARIABLE VORLIN_RELEASE_DATE
  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
