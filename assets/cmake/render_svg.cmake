# Renders one SVG source to PNG; a missing, malformed or empty source fails with its file name.
if(NOT EXISTS "${SVG}")
  message(FATAL_ERROR "asset source missing: ${SVG}")
endif()
file(SIZE "${SVG}" _size)
if(_size EQUAL 0)
  message(FATAL_ERROR "asset source is empty: ${SVG}")
endif()
execute_process(
  COMMAND "${RSVG}" --format=png --output "${PNG}" "${SVG}"
  RESULT_VARIABLE _rc
  ERROR_VARIABLE _err)
if(NOT _rc EQUAL 0)
  file(REMOVE "${PNG}")
  string(STRIP "${_err}" _err)
  message(FATAL_ERROR "cannot render asset source ${SVG}: ${_err}")
endif()
if(NOT EXISTS "${PNG}")
  message(FATAL_ERROR "rendering ${SVG} wrote no picture")
endif()
