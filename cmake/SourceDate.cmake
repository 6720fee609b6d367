# The one time stamp of every file the packages and the source companion hold,
# SOURCE_DATE_EPOCH (seconds since 1970-01-01 UTC), whatever the time of the
# build, so that two builds of one commit give the same bytes. Included with
# `source` set to the top folder of the sources. It is, the first that applies:
#   - SOURCE_DATE_EPOCH from the environment, where it is set;
#   - the time of the last commit, where the sources are a git checkout;
#   - the date of doc/changelog's newest entry (a source tarball without git).
# A checkout whose last commit git cannot tell is an error, not a reason to
# take another time stamp than a release build of the same commit. It is
# chosen before the first package of a cpack run and kept in the environment
# for the others, which do not see the variables of cpack's first.
if(NOT DEFINED ENV{MIN_REMOVALS_TIME_FROM})
  set(from "SOURCE_DATE_EPOCH in the environment")
  if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    if(EXISTS "${source}/.git")
      set(from "the last commit")
      set(ask git -c "safe.directory=${source}" -C "${source}" log -1 --format=%ct)
    else()
      set(from "doc/changelog's newest entry")
      set(ask dpkg-parsechangelog -l "${source}/doc/changelog" -S Timestamp)
    endif()
    execute_process(
      COMMAND ${ask}
      OUTPUT_VARIABLE time
      OUTPUT_STRIP_TRAILING_WHITESPACE
      ERROR_VARIABLE complaint
      RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT time MATCHES "^[0-9]+$")
      message(FATAL_ERROR "The packages take their time stamp from ${from}, which '${ask}' did not tell"
                          " (to package without it, set SOURCE_DATE_EPOCH): ${status}\n${complaint}")
    endif()
    set(ENV{SOURCE_DATE_EPOCH} "${time}")
  endif()
  set(ENV{MIN_REMOVALS_TIME_FROM} "${from}")
endif()
