# HomeUrl: the https origin of the game's web service, a constant of the build.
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

# The canonical form is what the build uses (build_config.h, the tests, and
# whatever reads the cache).
if(NOT QUARVELIN_HOME_URL STREQUAL _home_url)
  set(QUARVELIN_HOME_URL "${_home_url}" CACHE STRING
      "The game's https origin, without a trailing slash (for example https://play.quarvelin.example)" FORCE)
endif()
message(STATUS "Quarvelin HomeUrl: ${QUARVELIN_HOME_URL}")
