# Build step: the images that ship beside the shell must fit into its pages.
# A web view takes at most NavigateToStringMaxBytes (config/app_constants.h)
# of UTF-16 text through NavigateToString; the shell leaves out an image that
# would not fit, so a release with such an image would lose its logo or icon
# on every player's machine. Stop the build instead.
#
#   cmake -DCONSTANTS=<app_constants.h> -DLOADER_TEMPLATE=<html> -DERROR_TEMPLATE=<html>
#         -DICON=<png> -DLOGO=<png> -DHOME_URL=<origin> [-DSTAMP=<file>] -P PageSizeCheck.cmake
#
# Sizes are counted from above: a template's UTF-8 bytes are never fewer than
# its UTF-16 units, and the placeholders the values replace are not
# subtracted, so a page that passes here fits in the web view.
foreach(input CONSTANTS LOADER_TEMPLATE ERROR_TEMPLATE)
  if(NOT EXISTS "${${input}}")
    message(FATAL_ERROR "PageSizeCheck: ${input} '${${input}}' does not exist")
  endif()
endforeach()

file(READ "${CONSTANTS}" _constants)
if(NOT _constants MATCHES "NavigateToStringMaxBytes = ([0-9]+);")
  message(FATAL_ERROR "PageSizeCheck: no plain NavigateToStringMaxBytes in ${CONSTANTS}")
endif()
set(_limit_bytes "${CMAKE_MATCH_1}")

# UTF-16 units of the data URI of a file: the 22-character prefix and the
# base64 text; nothing for a missing or empty file.
function(data_uri_units file out)
  set(units 0)
  if(EXISTS "${file}")
    file(SIZE "${file}" bytes)
    if(bytes GREATER 0)
      math(EXPR units "22 + (${bytes} + 2) / 3 * 4")
    endif()
  endif()
  set(${out} ${units} PARENT_SCOPE)
endfunction()

function(count_of text word out)
  string(REGEX MATCHALL "${word}" found "${text}")
  list(LENGTH found count)
  set(${out} ${count} PARENT_SCOPE)
endfunction()

data_uri_units("${ICON}" _icon_units)
data_uri_units("${LOGO}" _logo_units)
string(LENGTH "${HOME_URL}" _home_units)

set(_problems "")
foreach(page "start-up page|${LOADER_TEMPLATE}" "error page|${ERROR_TEMPLATE}")
  string(REPLACE "|" ";" page "${page}")
  list(GET page 0 _name)
  list(GET page 1 _template)
  file(READ "${_template}" _html)
  file(SIZE "${_template}" _units)
  count_of("${_html}" "%LOGO_DATA_URI%" _logos)
  count_of("${_html}" "%ICON_DATA_URI%" _icons)
  count_of("${_html}" "%HOME_URL%" _homes)
  math(EXPR _units "${_units} + ${_logos} * ${_logo_units} + ${_icons} * ${_icon_units} + ${_homes} * ${_home_units}")
  math(EXPR _bytes "${_units} * 2")
  if(_bytes GREATER _limit_bytes)
    set(_images "")
    if(_logos GREATER 0 AND _logo_units GREATER 0)
      get_filename_component(_file "${LOGO}" NAME)
      file(SIZE "${LOGO}" _size)
      list(APPEND _images "${_file} (${_size} bytes)")
    endif()
    if(_icons GREATER 0 AND _icon_units GREATER 0)
      get_filename_component(_file "${ICON}" NAME)
      file(SIZE "${ICON}" _size)
      list(APPEND _images "${_file} (${_size} bytes)")
    endif()
    string(REPLACE ";" " and " _images "${_images}")
    string(APPEND _problems
      "\n  the ${_name} with ${_images} would be ${_bytes} bytes of UTF-16 text, over the web view's limit of "
      "${_limit_bytes} bytes for a page (NavigateToString); the shell would leave an image out.")
  endif()
endforeach()

if(_problems)
  message(FATAL_ERROR "The shipped images do not fit into the shell's pages:${_problems}\n"
                      "  Ship smaller images: base64 makes each one about four thirds as large, twice over in UTF-16.")
endif()
if(STAMP)
  file(WRITE "${STAMP}" "${_limit_bytes}\n")
endif()
