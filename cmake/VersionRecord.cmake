# qv_version_record(<target> PRODUCT <name> VERSION <a.b.c.d>)
#   Writes "<program>.version" beside the target's file at build time: the version record that the
#   stand-in's GetFileVersionInfoW reads ("Key=Value" lines, UTF-8).
function(qv_version_record target)
  cmake_parse_arguments(QV "" "PRODUCT;VERSION" "" ${ARGN})
  if(QV_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "qv_version_record(${target}): unexpected arguments '${QV_UNPARSED_ARGUMENTS}'")
  endif()
  if(NOT QV_PRODUCT OR NOT QV_VERSION)
    message(FATAL_ERROR "qv_version_record(${target}): PRODUCT and VERSION are required")
  endif()
  if(NOT QV_VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+$")
    message(FATAL_ERROR "qv_version_record(${target}): VERSION must be a.b.c.d, not '${QV_VERSION}'")
  endif()
  if(QV_PRODUCT MATCHES "[\r\n]")
    message(FATAL_ERROR "qv_version_record(${target}): PRODUCT must be one line")
  endif()
  set(record ${CMAKE_CURRENT_BINARY_DIR}/${target}.version)
  # Rewritten only when the text changes, so that an unchanged record relinks nothing.
  file(CONFIGURE OUTPUT ${record}
       CONTENT "ProductName=${QV_PRODUCT}\nProductVersion=${QV_VERSION}\nFileVersion=${QV_VERSION}\n" @ONLY)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${record} $<TARGET_FILE:${target}>.version
    VERBATIM)
  # A changed record relinks the program, which copies the record again.
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${record})
endfunction()
