# Writes the header with the build's revision, only when it changed:
#   cmake -DSOURCE_DIR=... -DOUTPUT=.../BuildRevision.h [-DREVISION=235] -P Revision.cmake
# Without a given revision it is the commit count of the source tree's
# history, or 0 outside a git checkout.
if(NOT REVISION)
  execute_process(COMMAND git -C "${SOURCE_DIR}" rev-list --count HEAD
                  OUTPUT_VARIABLE REVISION OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE result ERROR_QUIET)
  if(NOT result EQUAL 0 OR NOT REVISION MATCHES "^[0-9]+$")
    set(REVISION 0)
  endif()
endif()
set(text "#pragma once\n// Made by the build (app/Revision.cmake); do not edit.\n#define NORMARIS_REVISION \"${REVISION}\"\n")
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
