# Writes a C++ source holding the given files as byte arrays.
#   cmake -DOUTPUT=file.cpp "-DINPUTS=a.css;b.js" -P EmbedResources.cmake
# The name of each resource is its file name.

set(text "// Generated from the resource files; do not edit.\n#include \"tools/import/Resources.h\"\n\nnamespace normaris::import {\n\n")
set(table "")
set(index 0)
foreach(input IN LISTS INPUTS)
  get_filename_component(name "${input}" NAME)
  file(READ "${input}" hex HEX)
  string(LENGTH "${hex}" length)
  math(EXPR size "${length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND text "static const unsigned char resource${index}[] = {${bytes}0x00};\n")
  string(APPEND table "    {\"${name}\", resource${index}, ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND text "\nconst EmbeddedResource embeddedResources[] = {\n${table}    {nullptr, nullptr, 0},\n};\n")
string(APPEND text "const std::size_t embeddedResourceCount = ${index};\n\n}  // namespace normaris::import\n")

if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" previous)
  if(previous STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${text}")
