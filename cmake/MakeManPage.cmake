# Run at build time: makes the manual page from its source, with the project's version and
# the date of the last change: SOURCE_DATE_EPOCH when the caller sets it (check-package.sh, a
# distribution's build), else the last commit of the source tree, as the package is dated;
# without either, the page source's own time. Written only when the text changes.
# Takes -DSOURCE_DIR= -DINPUT= -DOUTPUT= -DVERSION=.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C "${SOURCE_DIR}" log -1 --format=%ct
                  OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE git_result ERROR_QUIET)
  if(git_result EQUAL 0 AND commit_time MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} "${commit_time}")
  endif()
endif()
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  # string(TIMESTAMP) gives the time SOURCE_DATE_EPOCH names when it is set.
  string(TIMESTAMP NETINV_PAGE_DATE "%Y-%m-%d" UTC)
else()
  file(TIMESTAMP "${INPUT}" NETINV_PAGE_DATE "%Y-%m-%d" UTC)
endif()
set(PROJECT_VERSION "${VERSION}")
configure_file("${INPUT}" "${OUTPUT}" @ONLY)
