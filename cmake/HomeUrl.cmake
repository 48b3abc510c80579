# HomeUrl: the https origin of the game's web service, a constant of the build.
#
# Result for the rest of the build, besides QUARVELIN_HOME_URL:
#   QUARVELIN_HOME_URL_IS_PLACEHOLDER  TRUE when the host is a reserved example name
#   QUARVELIN_RELEASE_GUARDS           preprocessor lines that stop the compile of a
#                                      Release chosen at build time (SigningSecret.cmake
#                                      adds its own and writes them out)
set(QUARVELIN_RELEASE_GUARDS "")
set(QUARVELIN_HOME_URL "https://play.quarvelin.example" CACHE STRING
    "The game's https origin, without a trailing slash (for example https://play.quarvelin.example)")

# The origin is kept exactly as a browser writes it, because the request
# filter and the home-page test compare it with the requested URI character
# by character: scheme and host in lower case, and no default port (a browser
# asks for https://host/, never https://host:443/). Anything else would sign
# nothing and never recognise the game's page.
set(_home_url "${QUARVELIN_HOME_URL}")
string(TOLOWER "${_home_url}" _home_url_lower)
if(NOT _home_url STREQUAL _home_url_lower)
  # Scheme and host name are case-insensitive, and a port is digits, so the
  # whole origin may be lower-cased without changing what it names.
  message(STATUS "QUARVELIN_HOME_URL '${_home_url}' is used in lower case, as a browser requests it: ${_home_url_lower}")
  set(_home_url "${_home_url_lower}")
endif()

# An origin: https://host[:port], the host made of letters, digits, dots and
# hyphens. No path, query, fragment, user information or trailing slash.
if(NOT _home_url MATCHES "^https://[a-z0-9]([a-z0-9.-]*[a-z0-9])?(:[0-9]+)?$")
  message(FATAL_ERROR
    "QUARVELIN_HOME_URL is '${QUARVELIN_HOME_URL}', which is not an https origin without a trailing slash. "
    "Give the scheme and host only, for example -DQUARVELIN_HOME_URL=https://play.quarvelin.example")
endif()
if(_home_url MATCHES "\\.\\." OR _home_url MATCHES "://[.-]")
  message(FATAL_ERROR "QUARVELIN_HOME_URL '${QUARVELIN_HOME_URL}' has a malformed host name.")
endif()
if(_home_url MATCHES ":([0-9]+)$")
  set(_home_url_port "${CMAKE_MATCH_1}")
  if(_home_url_port MATCHES "^0")
    message(FATAL_ERROR
      "QUARVELIN_HOME_URL '${QUARVELIN_HOME_URL}' writes its port with a leading zero; a browser requests it "
      "without, so nothing would be signed. Write the port as a plain number.")
  endif()
  if(_home_url_port GREATER 65535)
    message(FATAL_ERROR "QUARVELIN_HOME_URL '${QUARVELIN_HOME_URL}' has a port above 65535.")
  endif()
  if(_home_url_port EQUAL 443)
    string(REGEX REPLACE ":443$" "" _home_url_without_port "${_home_url}")
    message(FATAL_ERROR
      "QUARVELIN_HOME_URL '${QUARVELIN_HOME_URL}' names the default https port 443; a browser requests the origin "
      "without it, so nothing would be signed. Leave the port out: "
      "-DQUARVELIN_HOME_URL=${_home_url_without_port}")
  endif()
endif()

# A Release goes to players, so it must go to the studio's real site. A host
# under a name reserved for documentation (.example, example.com/.net/.org) or
# for names that never resolve (.invalid) cannot be one: the default is such a
# placeholder. Names reserved for testing (.test, .localhost) stay allowed, so
# a studio can package a trial for a staging server on its own network.
option(QUARVELIN_ALLOW_PLACEHOLDER_HOME_URL
       "Allow a Release build to go to a reserved placeholder origin (.example, .invalid, example.com/.net/.org)" OFF)
string(REGEX REPLACE "^https://([^:]*)(:[0-9]+)?$" "\\1" _home_url_host "${_home_url}")
if(_home_url_host MATCHES "(^|\\.)(example|invalid)$" OR _home_url_host MATCHES "(^|\\.)example\\.(com|net|org)$")
  set(QUARVELIN_HOME_URL_IS_PLACEHOLDER TRUE)
else()
  set(QUARVELIN_HOME_URL_IS_PLACEHOLDER FALSE)
endif()
string(TOUPPER "${CMAKE_BUILD_TYPE}" _home_url_build_type)
if(QUARVELIN_HOME_URL_IS_PLACEHOLDER AND NOT QUARVELIN_ALLOW_PLACEHOLDER_HOME_URL)
  if(_home_url_build_type STREQUAL "RELEASE")
    message(FATAL_ERROR
      "A Release build must not go to the placeholder origin ${_home_url}: its host lies under a name reserved for "
      "examples (.example, .invalid, example.com/.net/.org), so the players' shell would reach no game. Give the "
      "game's origin with -DQUARVELIN_HOME_URL=https://<the game's host>, or pass "
      "-DQUARVELIN_ALLOW_PLACEHOLDER_HOME_URL=ON to build a Release with the placeholder anyway.")
  endif()
  # Multi-configuration generators choose Release only at build time; the
  # release guard in the generated signing source refuses to compile instead.
  string(APPEND QUARVELIN_RELEASE_GUARDS
         "#if defined(QUARVELIN_RELEASE_BUILD)\n#error \"A Release build must not go to the placeholder origin ${_home_url}: "
         "set QUARVELIN_HOME_URL, or QUARVELIN_ALLOW_PLACEHOLDER_HOME_URL=ON\"\n#endif\n")
endif()
if(QUARVELIN_HOME_URL_IS_PLACEHOLDER AND _home_url_build_type STREQUAL "RELEASE")
  message(WARNING "This Release build goes to the placeholder origin ${_home_url} (QUARVELIN_ALLOW_PLACEHOLDER_HOME_URL=ON).")
endif()
unset(_home_url_build_type)
unset(_home_url_host)

# The canonical form is what the build uses (build_config.h, the tests, and
# whatever reads the cache).
if(NOT QUARVELIN_HOME_URL STREQUAL _home_url)
  set(QUARVELIN_HOME_URL "${_home_url}" CACHE STRING
      "The game's https origin, without a trailing slash (for example https://play.quarvelin.example)" FORCE)
endif()
message(STATUS "Quarvelin HomeUrl: ${QUARVELIN_HOME_URL}")
