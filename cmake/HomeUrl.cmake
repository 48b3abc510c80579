# HomeUrl: the https origin of the game's web service, a constant of the build.
set(QUARVELIN_HOME_URL "https://play.quarvelin.example" CACHE STRING
    "The game's https origin, without a trailing slash (for example https://play.quarvelin.example)")

# An origin: https://host[:port], the host made of letters, digits, dots and
# hyphens. No path, query, fragment, user information or trailing slash.
if(NOT QUARVELIN_HOME_URL MATCHES "^https://[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?(:[0-9]+)?$")
  message(FATAL_ERROR
    "QUARVELIN_HOME_URL is '${QUARVELIN_HOME_URL}', which is not an https origin without a trailing slash. "
    "Give the scheme and host only, for example -DQUARVELIN_HOME_URL=https://play.quarvelin.example")
endif()
if(QUARVELIN_HOME_URL MATCHES "\\.\\." OR QUARVELIN_HOME_URL MATCHES "://[.-]")
  message(FATAL_ERROR "QUARVELIN_HOME_URL '${QUARVELIN_HOME_URL}' has a malformed host name.")
endif()
message(STATUS "Quarvelin HomeUrl: ${QUARVELIN_HOME_URL}")
