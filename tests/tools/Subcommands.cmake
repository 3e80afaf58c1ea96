# normaris-build without arguments lists its subcommands; every one of them
# must be there, whatever the order in which the folders were configured.
set(expected build check import changes fidelity page cited-by search)

execute_process(COMMAND ${PROGRAM} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 2)
  message(FATAL_ERROR "normaris-build without arguments: exit code ${code}, expected 2")
endif()
string(REGEX MATCHALL "\n  normaris-build [^ \n]+" lines "\n${err}")
set(listed)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^\n  normaris-build " "" name "${line}")
  list(APPEND listed ${name})
endforeach()
if(NOT listed STREQUAL expected)
  message(FATAL_ERROR "Subcommands listed: ${listed}\nexpected: ${expected}")
endif()
