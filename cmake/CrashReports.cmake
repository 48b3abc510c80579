# CrashReports: where the shell uploads its crash dumps, a constant of the
# build. Empty (the default): dumps stay on the player's machine. Otherwise an
# https URL; on the game's origin the uploads are signed like every request
# there.
set(QUARVELIN_CRASH_REPORT_URL "" CACHE STRING
    "The https URL crash dumps are uploaded to (for example https://play.quarvelin.example/crash-reports); empty: none")
if(NOT QUARVELIN_CRASH_REPORT_URL STREQUAL ""
   AND NOT QUARVELIN_CRASH_REPORT_URL MATCHES "^https://[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?(:[0-9]+)?(/[^ \"\\\\]*)?$")
  message(FATAL_ERROR "QUARVELIN_CRASH_REPORT_URL is '${QUARVELIN_CRASH_REPORT_URL}', which is not an https URL. "
                      "Crash dumps travel only over https; leave it empty to keep them on the player's machine.")
endif()
if(QUARVELIN_CRASH_REPORT_URL STREQUAL "")
  message(STATUS "Crash reports: kept on the player's machine (no QUARVELIN_CRASH_REPORT_URL)")
else()
  message(STATUS "Crash reports: uploaded to ${QUARVELIN_CRASH_REPORT_URL}")
endif()
