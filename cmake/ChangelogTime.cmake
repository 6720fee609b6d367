# Sets MIN_REMOVALS_CHANGELOG_TIME to the time of doc/changelog's newest
# entry, in seconds since 1970-01-01 UTC, from the date on its trailer line
# (" -- Name <address>  Sun, 13 Dec 2026 12:00:00 +0000"). The packages take
# their time stamp from it when the sources are not a git checkout.
file(STRINGS "${PROJECT_SOURCE_DIR}/doc/changelog" trailer REGEX "^ -- " LIMIT_COUNT 1)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/doc/changelog")
set(two "([0-9][0-9])")
if(NOT trailer MATCHES "^ -- [^<]+ <[^>]+>  [A-Z][a-z][a-z], ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ${two}:${two}:${two} ([+-])${two}${two}$")
  message(FATAL_ERROR "doc/changelog's newest entry has no trailer line with a date such as"
                      " ' -- Name <address>  Sun, 13 Dec 2026 12:00:00 +0000': '${trailer}'")
endif()
set(day ${CMAKE_MATCH_1})
set(month_name ${CMAKE_MATCH_2})
set(year ${CMAKE_MATCH_3})
math(EXPR seconds "${CMAKE_MATCH_4} * 3600 + ${CMAKE_MATCH_5} * 60 + ${CMAKE_MATCH_6}")
math(EXPR offset "${CMAKE_MATCH_7}(${CMAKE_MATCH_8} * 3600 + ${CMAKE_MATCH_9} * 60)")
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months "${month_name}" month)
if(month EQUAL -1)
  message(FATAL_ERROR "doc/changelog's newest entry is dated in an unknown month: '${trailer}'")
endif()

# Days since 1970-01-01 in the Gregorian calendar, with years counted from
# March so that a leap day is the last day of its year: 719468 is the count
# for 1970-01-01 from day 0 of this reckoning.
if(month LESS 2)
  math(EXPR year "${year} - 1")
  math(EXPR month "${month} + 10")
else()
  math(EXPR month "${month} - 2")
endif()
math(EXPR days "365 * ${year} + ${year} / 4 - ${year} / 100 + ${year} / 400 + (153 * ${month} + 2) / 5 + ${day} - 1 - 719468")
math(EXPR MIN_REMOVALS_CHANGELOG_TIME "${days} * 86400 + ${seconds} - ${offset}")
